# EvaluateExpression on typical address-word texts, beside strtod on the same texts.
add_executable(bench_mcparser ${CMAKE_CURRENT_LIST_DIR}/mcparser_bench.cpp)
target_link_libraries(bench_mcparser PRIVATE tw_mcparser benchmark::benchmark)
