# The main window: start-up, objects, menus and toolbar, the run and debug commands,
# project, unit and NC file commands, settings, closing and the error report.
if(TARGET tw_app)
  tw_add_widget_test(mainform_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/mainformfixture.h
      ${CMAKE_CURRENT_LIST_DIR}/mainformfixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mainform_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mainform_run_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mainform_files_test.cpp
    LIBS tw_app)
endif()

# The error report needs the workbench's own application object, so this test has its
# own main().
if(TARGET tw_app)
  add_executable(errorreport_test ${CMAKE_CURRENT_LIST_DIR}/errorreport_test.cpp)
  target_link_libraries(errorreport_test PRIVATE tw_app GTest::gtest)
  gtest_discover_tests(errorreport_test
    PROPERTIES ENVIRONMENT "LC_ALL=C;QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endif()
