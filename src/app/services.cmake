# tw_appservices: application data and the version block, the settings dialog and
# file, the file dialogs, the message box, help and the operations reference.
add_library(tw_appservices STATIC
  ${CMAKE_CURRENT_LIST_DIR}/appdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inifile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messagebox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opsreference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versionblock.cpp)
set_target_properties(tw_appservices PROPERTIES AUTOMOC ON)
target_include_directories(tw_appservices PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tw_appservices PUBLIC tw_scriptlib tw_ncops Qt6::Widgets)
if(WIN32)
  target_link_libraries(tw_appservices PRIVATE shell32 ole32)
endif()

# The version block goes into every program that links tw_appservices: its object
# file is put on the program's own link line, since a library member that nothing
# refers to would be left out.
add_library(tw_versionblock OBJECT ${CMAKE_CURRENT_LIST_DIR}/versionblock_program.cpp)
target_link_libraries(tw_appservices INTERFACE $<TARGET_OBJECTS:tw_versionblock>)
# A generator expression on a link line orders no build: every program linking
# tw_appservices must find the object file already built.
add_dependencies(tw_appservices tw_versionblock)
