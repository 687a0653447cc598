# fuzz_rtf: the RTF reader on arbitrary bytes, and the writer's round trip on
# whatever model the reader made. The codec's sources are compiled again here
# so that they carry the fuzzer's coverage instrumentation.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB fuzz_rtf_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/rtf/*.cpp
    ${PROJECT_SOURCE_DIR}/src/model/*.cpp)
  add_executable(fuzz_rtf ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtf.cpp ${fuzz_rtf_sources})
  set_target_properties(fuzz_rtf PROPERTIES AUTOMOC OFF)
  target_include_directories(fuzz_rtf PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(fuzz_rtf PRIVATE -g -O1 -fno-omit-frame-pointer
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_rtf PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_rtf PRIVATE Qt6::Core)
else()
  message(WARNING "fuzz_rtf is built only with clang (libFuzzer)")
endif()
