# Long lines and huge pastes on a shown document window: time until laid out
# and the longest stall of the event loop.
mirvo_bench(bench_long_lines SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_long_lines.cpp LIBS mirvo_document)
