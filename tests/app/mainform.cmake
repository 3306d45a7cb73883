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
