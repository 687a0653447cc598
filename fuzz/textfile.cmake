# fuzz_textfile: the decoding of plain-text files on arbitrary bytes.
mirvo_fuzzer(fuzz_textfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_textfile.cpp
  ${PROJECT_SOURCE_DIR}/src/docfile/TextFile.cpp LIBS Qt6::Core)
