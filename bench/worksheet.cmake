# mirvo-worksheet over a batch of one-page texts, run as a separate process,
# and its mark on big texts, in this process and as the program.
if(TARGET mirvo-worksheet)
  mirvo_bench(bench_worksheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_worksheet.cpp LIBS mirvo_worksheet Qt6::Core)
  target_compile_definitions(bench_worksheet PRIVATE MIRVO_WORKSHEET_EXE="$<TARGET_FILE:mirvo-worksheet>")
  add_dependencies(bench_worksheet mirvo-worksheet)
endif()
