# The Basic front end: its parser on its own, and Basic programs run end to end
# against their expected output (programs/*.bsc beside *.out).
tw_add_gtest(engine_basic_parser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/basic_parser_test.cpp
  LIBS tw_engine Qt6::Core)
