# words_bench: value rewriting through the range driver on a 1,000,000-line program,
# beside awk scaling X on the same program.
add_executable(words_bench ${CMAKE_CURRENT_LIST_DIR}/words_bench.cpp)
target_include_directories(words_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(words_bench PRIVATE tw_nc tw_words benchmark::benchmark Qt6::Core)
