# Tests of tw_ncops: output and print buffer, script text file, program start,
# folder list and spreadsheet operations.
add_executable(ncops_argv_probe ${CMAKE_CURRENT_LIST_DIR}/argv_probe.cpp)
tw_add_gtest(ncops_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ncops_output_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ncops_scriptfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ncops_execfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ncops_folderlist_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ncops_spreadsheet_test.cpp
  LIBS tw_ncops)
add_dependencies(ncops_test ncops_argv_probe)
target_compile_definitions(ncops_test PRIVATE TW_ARGV_PROBE="$<TARGET_FILE:ncops_argv_probe>")
