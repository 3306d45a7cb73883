# Run control, the debugger, compiled scripts and the engine's limits.
tw_add_gtest(engine_debugger_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/debugger_test.cpp LIBS tw_engine)
