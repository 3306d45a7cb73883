# The Basic front end: its parser on its own, and Basic programs run end to end
# against their expected output (programs/*.bsc beside *.out; pending/ with
# TW_BASIC_PENDING=1).
tw_add_gtest(engine_basic_parser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/basic_parser_test.cpp
  LIBS tw_engine Qt6::Core)
tw_add_gtest(engine_basic_programs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/basic_programs_test.cpp
  LIBS tw_engine Qt6::Core)
target_compile_definitions(engine_basic_programs_test PRIVATE
  TW_BASIC_TESTS_DIR="${CMAKE_CURRENT_LIST_DIR}")
