# tw_numfmt: the short, general and implied-point number forms.
add_library(tw_numfmt STATIC ${CMAKE_CURRENT_LIST_DIR}/numfmt.cpp)
target_include_directories(tw_numfmt PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tw_numfmt PUBLIC Qt6::Core)
