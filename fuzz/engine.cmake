# fuzz_engine: the exercise engine on the in-memory control of the tests.
file(GLOB fuzz_engine_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/exercise/*.cpp)
mirvo_fuzzer(fuzz_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_engine.cpp ${fuzz_engine_sources} LIBS Qt6::Core)
