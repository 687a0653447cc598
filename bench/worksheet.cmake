# mirvo-worksheet over a batch of one-page texts, run as a separate process.
if(TARGET mirvo-worksheet)
  mirvo_bench(bench_worksheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_worksheet.cpp LIBS Qt6::Core)
  target_compile_definitions(bench_worksheet PRIVATE MIRVO_WORKSHEET_EXE="$<TARGET_FILE:mirvo-worksheet>")
  add_dependencies(bench_worksheet mirvo-worksheet)
endif()
