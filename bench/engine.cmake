# The two exercise generators on 1 MB texts, against a plain split-and-join.
mirvo_bench(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_engine.cpp LIBS mirvo_exercise)
