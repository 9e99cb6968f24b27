# kova_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one QtTest executable and registers it with CTest. Tests run offscreen and
# find the shared test environment (settings, Firebird) through the variables below.
function(kova_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KOVA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;KOVA_BUILD_DIR=${CMAKE_BINARY_DIR};KOVA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
