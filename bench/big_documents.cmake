# Big documents: Open, Save, a keystroke, select-all with the selection-change
# handler, the exercise commands and peak memory on RTF files of 100 KB to
# 10 MB written by LibreOffice, AbiWord and pandoc, against the office
# programs' own conversion to text. The files are made on the first run and
# kept in the build tree.
mirvo_bench(bench_big_documents
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_big_documents.cpp
          ${CMAKE_CURRENT_LIST_DIR}/big_documents_corpus.cpp
          ${CMAKE_CURRENT_LIST_DIR}/big_documents_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/big_documents_photos.cpp
  LIBS mirvo_document)
target_compile_definitions(bench_big_documents PRIVATE
  MIRVO_BIG_DOCUMENTS_CACHE="${CMAKE_BINARY_DIR}/bench-data/big_documents")
