# fuzz_rtf: the RTF reader on arbitrary bytes, and the writer's round trip on
# whatever model the reader made.
file(GLOB fuzz_rtf_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/rtf/*.cpp
  ${PROJECT_SOURCE_DIR}/src/model/*.cpp)
mirvo_fuzzer(fuzz_rtf SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtf.cpp ${fuzz_rtf_sources} LIBS Qt6::Core)
