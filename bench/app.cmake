# Start-up of the program to its first shown main window, against a bare Qt
# program that shows an empty QMainWindow.
mirvo_bench(bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp LIBS mirvo_app)
