# The Basic front end's sources, compiled into tw_engine (see ../CMakeLists.txt).
set(TW_ENGINE_BASIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser.cpp
)
