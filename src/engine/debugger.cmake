# Run control, the debugger and compiled scripts (.pcu) of the engine.
target_sources(tw_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/debugger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pcu.cpp
)
