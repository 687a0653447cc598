# fuzz_rtf_adapter: the RTF model into a QTextDocument and back, with the
# RTF reader and writer. The whole file layer is compiled in, so that the
# adapter's helpers are instrumented with it.
file(GLOB fuzz_rtf_adapter_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/rtf/*.cpp
  ${PROJECT_SOURCE_DIR}/src/model/*.cpp ${PROJECT_SOURCE_DIR}/src/docfile/*.cpp)
mirvo_fuzzer(fuzz_rtf_adapter MOC SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtf_adapter.cpp ${fuzz_rtf_adapter_sources}
  LIBS mirvo_formats Qt6::Gui)
