tw_add_gtest(numfmt_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/numfmt_test.cpp LIBS tw_numfmt)
tw_add_gtest(numfmt_fastpath_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/numfmt_fastpath_test.cpp LIBS tw_numfmt)
