# The application services: version block and application data, the settings dialog
# and file, the file dialogs, the message box, help and the operations reference.
if(TARGET tw_appservices)
  # A second program carrying the version block, for the reader to read from outside.
  add_executable(app_versionprobe ${CMAKE_CURRENT_LIST_DIR}/versionprobe_main.cpp)
  target_link_libraries(app_versionprobe PRIVATE tw_appservices)

  tw_add_widget_test(app_services_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/services_versioninfo_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/services_settings_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/services_dialogs_test.cpp
    LIBS tw_appservices)
  set_target_properties(app_services_test PROPERTIES AUTOMOC ON)
  target_compile_definitions(app_services_test PRIVATE TW_PROBE_PROGRAM="$<TARGET_FILE:app_versionprobe>")
  add_dependencies(app_services_test app_versionprobe)
endif()

# The version block reader and the settings file text on arbitrary bytes.
if(TARGET tw_appservices)
  tw_add_fuzzer(fuzz_appfiles ${CMAKE_CURRENT_LIST_DIR}/fuzz_appfiles.cpp LIBS tw_appservices)
endif()
