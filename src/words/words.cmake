# tw_words: address words, value reading and rewriting, scale, offset, rotation.
add_library(tw_words STATIC
  ${CMAKE_CURRENT_LIST_DIR}/address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scaleoffset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rotate.cpp)
target_include_directories(tw_words PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tw_words PUBLIC tw_linetext tw_numfmt tw_mcparser Qt6::Core)
