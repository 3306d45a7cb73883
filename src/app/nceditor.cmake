# tw_appnc: the NC editor (Memo1) with its G-code highlighting, the file list
# (FileList) and the NC file commands of the main window.
add_library(tw_appnc STATIC
  ${CMAKE_CURRENT_LIST_DIR}/nceditor.h
  ${CMAKE_CURRENT_LIST_DIR}/nceditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcodelexer.h
  ${CMAKE_CURRENT_LIST_DIR}/gcodelexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filelist.h
  ${CMAKE_CURRENT_LIST_DIR}/filelist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ncfilecommands.h
  ${CMAKE_CURRENT_LIST_DIR}/ncfilecommands.cpp)
set_target_properties(tw_appnc PROPERTIES AUTOMOC ON)
target_include_directories(tw_appnc PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tw_appnc PUBLIC tw_nc tw_ncops QScintilla::QScintilla Qt6::Widgets)
# The sample program that the NC editor holds at start, compiled in from examples/.
qt_add_resources(tw_appnc tw_appnc_sample
  PREFIX "/tapewright"
  BASE ${PROJECT_SOURCE_DIR}/examples
  FILES ${PROJECT_SOURCE_DIR}/examples/sample.nc)
