# bench_engine_hook: the execution hook's and the debugger's cost on the loop program.
add_executable(bench_engine_hook ${CMAKE_CURRENT_LIST_DIR}/hook_bench.cpp)
target_link_libraries(bench_engine_hook PRIVATE tw_engine benchmark::benchmark)
