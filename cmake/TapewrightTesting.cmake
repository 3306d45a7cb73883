# Helpers shared by tests/ and bench/.

# tw_add_gtest(NAME SOURCES... LIBS ...): a GoogleTest program registered with CTest.
# Tests run with the C locale pinned so number text is predictable, and with the
# spreadsheet link off, so that no test writes into a LibreOffice the developer runs.
function(tw_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "LC_ALL=C;QT_QPA_PLATFORM=offscreen;TAPEWRIGHT_CALC_CONNECTION=none"
    DISCOVERY_TIMEOUT 60)
endfunction()

# tw_add_fuzzer(NAME SOURCE LIBS ...): a fuzz target exporting LLVMFuzzerTestOneInput.
# Always builds NAME_replay, which feeds every file of tests/fuzz/corpus/NAME to the
# target (that is what CI runs); with TW_FUZZ on and clang, also builds the libFuzzer
# program NAME_fuzzer for long runs on a developer's machine.
function(tw_add_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  add_executable(${name}_replay ${source} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
  target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${corpus})
  set_tests_properties(fuzz_replay.${name} PROPERTIES ENVIRONMENT "LC_ALL=C;QT_QPA_PLATFORM=offscreen;TAPEWRIGHT_CALC_CONNECTION=none" TIMEOUT 600)
  if(TW_FUZZ)
    add_executable(${name}_fuzzer ${source})
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name}_fuzzer PRIVATE ${ARG_LIBS})
    target_include_directories(${name}_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  endif()
endfunction()

# tw_add_widget_test(NAME SOURCES... LIBS ...): a GoogleTest program for widgets. Its
# main() creates a QApplication on the offscreen platform; Qt Test's input and
# QTRY_ helpers may be used beside GoogleTest's assertions.
function(tw_add_widget_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/qt_gtest_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "LC_ALL=C;QT_QPA_PLATFORM=offscreen;TAPEWRIGHT_CALC_CONNECTION=none"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A build with TW_SANITIZE runs its tests with the options and suppression files of
# tests/sanitizers/: CTest reads the generated sanitizers.cmake before any test starts.
if(TW_SANITIZE)
  configure_file(${PROJECT_SOURCE_DIR}/tests/sanitizers/sanitizers.cmake.in
                 ${PROJECT_BINARY_DIR}/sanitizers.cmake @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
               ${PROJECT_BINARY_DIR}/sanitizers.cmake)
endif()
