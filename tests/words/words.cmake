# Tests of the words layer: value reading, replacement, ChangeV, scale, offset, rotation,
# and their forms on the NC program buffer.
tw_add_gtest(tw_words_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/address_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/replace_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scaleoffset_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rotate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wordops_test.cpp
  LIBS tw_words tw_nc)

tw_add_fuzzer(fuzz_words ${CMAKE_CURRENT_LIST_DIR}/fuzz_words.cpp LIBS tw_words)
