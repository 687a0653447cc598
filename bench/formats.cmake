# Word processors' formats: a 1 MB-of-text document written by LibreOffice
# as RTF, .docx and .odt, opened until idle; the readers alone against
# LibreOffice's own conversion of the same files to text. The files are made
# on the first run and kept in the build tree.
mirvo_bench(bench_formats
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_formats.cpp
          ${CMAKE_CURRENT_LIST_DIR}/big_documents_corpus.cpp
          ${CMAKE_CURRENT_LIST_DIR}/big_documents_process.cpp
  LIBS mirvo_document mirvo_formats)
target_compile_definitions(bench_formats PRIVATE
  MIRVO_BIG_DOCUMENTS_CACHE="${CMAKE_BINARY_DIR}/bench-data/big_documents")
