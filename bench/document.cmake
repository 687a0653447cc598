# The rich-text control on the real QTextEdit: a gap-fill's run of Text
# writes and reads against one assignment, and the selection-change handler
# after a caret move and after select-all, on documents of growing size.
mirvo_bench(bench_document SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_document.cpp LIBS mirvo_document)
