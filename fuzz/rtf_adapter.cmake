# fuzz_rtf_adapter: the RTF model into a QTextDocument and back, with the
# RTF reader and writer.
file(GLOB fuzz_rtf_adapter_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/rtf/*.cpp
  ${PROJECT_SOURCE_DIR}/src/model/*.cpp)
mirvo_fuzzer(fuzz_rtf_adapter SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtf_adapter.cpp
  ${PROJECT_SOURCE_DIR}/src/docfile/RtfAdapter.cpp ${fuzz_rtf_adapter_sources} LIBS Qt6::Gui)
