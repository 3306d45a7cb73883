# Run control, the debugger, compiled scripts and the engine's limits.
tw_add_gtest(engine_debugger_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/debugger_test.cpp LIBS tw_engine)
tw_add_gtest(engine_pcu_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcu_test.cpp LIBS tw_engine)
tw_add_fuzzer(fuzz_pcu ${CMAKE_CURRENT_LIST_DIR}/fuzz_pcu.cpp LIBS tw_engine)
