# List numbering on the real QTextEdit: a key that adds an item in the middle
# of a long outline, and the pass that numbers the items again when an edit
# changed nothing of the lists.
mirvo_bench(bench_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_lists.cpp LIBS mirvo_document)
