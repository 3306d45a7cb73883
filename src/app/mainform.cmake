# tw_app: the main window TMainForm, its host of the script operations, the error
# report and the start-up pieces; tapewright: the workbench program.
if(TARGET tw_ide AND TARGET tw_appnc AND TARGET tw_appservices)
  add_library(tw_app STATIC
    ${CMAKE_CURRENT_LIST_DIR}/mainform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainform.h
    ${CMAKE_CURRENT_LIST_DIR}/windowopshost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windowopshost.h
    ${CMAKE_CURRENT_LIST_DIR}/errorreport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/errorreport.h
    ${CMAKE_CURRENT_LIST_DIR}/namedmutex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/namedmutex.h
    ${CMAKE_CURRENT_LIST_DIR}/busywheel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/busywheel.h
    ${CMAKE_CURRENT_LIST_DIR}/aboutbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/aboutbox.h
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.h
  )
  set_target_properties(tw_app PROPERTIES AUTOMOC ON)
  target_include_directories(tw_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tw_app PUBLIC tw_ide tw_appnc tw_appservices tw_scriptlib tw_nc tw_ncops tw_engine
    Qt6::Widgets QScintilla::QScintilla)

  add_executable(tapewright ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(tapewright PRIVATE tw_app)
  set_target_properties(tapewright PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
else()
  message(STATUS "tapewright: the workbench needs tw_ide, tw_appnc and tw_appservices; not built")
endif()
