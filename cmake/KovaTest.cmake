# kova_add_test(<name> [SANITIZED] [TIMEOUT <seconds>] SOURCES <files...> LIBS <targets...>)
# Builds one QtTest executable and registers it with CTest. Tests run offscreen and
# find the shared test environment (settings, Firebird) through the variables below.
#
# A test that links no Qt Widgets is GUI-free: at the end of its folder it gets the label
# "sanitized" and joins the target kova_sanitized_tests, which the test command builds and
# runs with KOVA_SANITIZE. SANITIZED adds a test with widgets to that set.
add_custom_target(kova_sanitized_tests)

function(kova_add_test name)
  cmake_parse_arguments(T "SANITIZED" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(KOVA_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3") # the sanitizers slow everything down
  endif()
  # QtTest's own limit per test function (5 minutes by default) follows CTest's, so that
  # one bound holds. Without measured times (a clean build), the tests allowed longest
  # start first, so that none of them runs alone at the end of a parallel run.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT}
    ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${T_TIMEOUT}000;QT_QPA_PLATFORM=offscreen;KOVA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;KOVA_BUILD_DIR=${CMAKE_BINARY_DIR};KOVA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  # Deferred so that links added after this call count; the name is spliced in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kova_label_sanitized [[${name}]] ${T_SANITIZED})")
endfunction()

function(kova_label_sanitized name forced)
  # _kova_path_to comes from GuiFreeCores.cmake, the same walk that keeps the cores GUI-free.
  _kova_path_to(${name} "^Qt[0-9]*::(Widgets|PrintSupport)$" widgets)
  if(forced OR NOT widgets)
    set_property(TEST ${name} APPEND PROPERTY LABELS sanitized)
    add_dependencies(kova_sanitized_tests ${name})
  endif()
endfunction()
