# RTF reader and writer on 1 MB and 10 MB files written by LibreOffice,
# AbiWord and pandoc (made at start-up), against those programs' own
# conversion to plain text.
mirvo_bench(bench_rtf SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_rtf.cpp LIBS mirvo_rtf)
