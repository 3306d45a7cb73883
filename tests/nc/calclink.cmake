# The Calc link against a real LibreOffice (tests/nc/calclink_test.cpp). The office
# helper is shared with the benchmark in bench/calc/.
if(TARGET tw_calclink)
  add_library(tw_calc_office STATIC ${CMAKE_CURRENT_LIST_DIR}/calc_office.cpp)
  target_include_directories(tw_calc_office PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tw_calc_office PUBLIC tw_uno Qt6::Core)

  add_executable(calclink_test ${CMAKE_CURRENT_LIST_DIR}/calclink_test.cpp)
  target_link_libraries(calclink_test PRIVATE tw_calc_office tw_scriptlib tw_ncops GTest::gtest GTest::gtest_main)
  target_include_directories(calclink_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_dependencies(calclink_test tw_calclink tapewright-run)
  target_compile_definitions(calclink_test PRIVATE TW_RUNNER="$<TARGET_FILE:tapewright-run>")
  # One CTest entry for the whole program, not one per case: the cases share one
  # office, which takes seconds to start.
  add_test(NAME calclink_test COMMAND calclink_test)
  set_tests_properties(calclink_test PROPERTIES
    ENVIRONMENT "LC_ALL=C;QT_QPA_PLATFORM=offscreen" TIMEOUT 180)
elseif(NOT TW_CALC_LINK STREQUAL "OFF")
  # Without the SDK the link is not built; say so loudly instead of passing quietly.
  add_test(NAME calclink_test COMMAND sh -c
    "echo 'The LibreOffice SDK was not found, so the Calc link was not built or tested: install libreoffice-calc libreoffice-dev (scripts/setup.sh), or configure with -DTW_CALC_LINK=OFF' >&2; exit 1")
endif()
