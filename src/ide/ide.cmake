# tw_ide: the IDE engine and its widgets.
add_library(tw_ide STATIC
  ${CMAKE_CURRENT_LIST_DIR}/completions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basiclexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripteditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watchlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idedialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ideengine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgetscripthost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basiclexer.h
  ${CMAKE_CURRENT_LIST_DIR}/scripteditor.h
  ${CMAKE_CURRENT_LIST_DIR}/watchlist.h
  ${CMAKE_CURRENT_LIST_DIR}/idedialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/ideengine.h
  ${CMAKE_CURRENT_LIST_DIR}/widgetscripthost.h
)
set_target_properties(tw_ide PROPERTIES AUTOMOC ON)
target_include_directories(tw_ide PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tw_ide PUBLIC tw_engine Qt6::Widgets QScintilla::QScintilla)
