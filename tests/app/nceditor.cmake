# The NC editor, the NC file commands and the file list (tw_appnc).
if(TARGET tw_appnc)
  tw_add_widget_test(app_nceditor_test SOURCES nceditor_test.cpp LIBS tw_appnc)
  target_include_directories(app_nceditor_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/nc)
  target_compile_definitions(app_nceditor_test PRIVATE TW_SAMPLE_NC="${PROJECT_SOURCE_DIR}/examples/sample.nc")
endif()
