# tw_ncops: the output, print buffer, script text file, program start, folder list and
# spreadsheet operations, and the host interface through which they reach the window.
add_library(tw_ncops STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ansitext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/execfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folderlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ncfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opshost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outputops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printbuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scriptfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spreadsheet.cpp)
target_include_directories(tw_ncops PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tw_ncops PUBLIC Qt6::Core)

# The LibreOffice Calc link: a plugin that the spreadsheet operations load when a script
# first touches a cell. The build tree's plugin folder is compiled in as the last place
# to look, after the program's own folder.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/calclink ${CMAKE_CURRENT_BINARY_DIR}/calclink)
if(TARGET tw_calclink)
  add_dependencies(tw_ncops tw_calclink)
  target_compile_definitions(tw_ncops PRIVATE TW_CALCLINK_BUILD_DIR="$<TARGET_FILE_DIR:tw_calclink>")
endif()
