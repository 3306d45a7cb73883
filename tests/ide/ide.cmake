# Widget tests of the IDE engine, the script editor and the watch list.
tw_add_widget_test(tw_ide_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/project_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/run_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_test.cpp
  LIBS tw_ide tw_scriptlib)
target_include_directories(tw_ide_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
