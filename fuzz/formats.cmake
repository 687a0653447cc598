# fuzz_docx and fuzz_odt: the readers of word processors' formats on
# arbitrary packages and XML. Their sources are compiled again here so that
# they carry the fuzzer's coverage instrumentation; QuaZip is the system's.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB fuzz_formats_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/formats/*.cpp
    ${PROJECT_SOURCE_DIR}/src/model/*.cpp)
  foreach(kind docx odt)
    add_executable(fuzz_${kind} ${CMAKE_CURRENT_LIST_DIR}/fuzz_formats.cpp ${fuzz_formats_sources})
    set_target_properties(fuzz_${kind} PROPERTIES AUTOMOC OFF)
    if(kind STREQUAL odt)
      target_compile_definitions(fuzz_${kind} PRIVATE FUZZ_ODT)
    endif()
    target_include_directories(fuzz_${kind} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(fuzz_${kind} PRIVATE -g -O1 -fno-omit-frame-pointer
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(fuzz_${kind} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${kind} PRIVATE Qt6::Core Qt6::Gui QuaZip::QuaZip)
  endforeach()
endif()
