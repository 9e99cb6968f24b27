# What keeps the build short: lld as the linker, and precompiled Qt headers (with the
# ccache settings they need).

# lld links the test programs three to four times faster than the default linker.
find_program(KOVA_LLD ld.lld)
if(KOVA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# kova_precompile_qt_headers()
# Parses the Qt headers once per build instead of once per source file: every C++ target
# reuses one of two precompiled headers, Qt Core and Sql for the GUI-free targets, plus
# Qt Gui and Widgets for the targets that link widgets (so a core still cannot name a
# widget). Call it once, after every target is defined.
#
# GCC takes a precompiled header only when each macro defined while building it is defined
# alike where it is used. Both headers are therefore built with Qt Core's definitions and
# the project's alone, which every Qt target has; the headers they hold test no macro of
# another Qt module (Qt Test does, and stays out).
option(KOVA_PCH "Precompile the Qt headers (GCC)" ON)

# ccache caches a source that includes a precompiled header only when told that the
# header's macros and time stamps may stay out of its hash.
if(KOVA_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

function(_kova_add_pch_target name headers)
  add_library(${name} OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch.cpp")
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  # Qt Core's definitions and options only; the other modules' headers by their folders.
  target_link_libraries(${name} PRIVATE Qt6::Core)
  foreach(module IN LISTS ARGN)
    target_include_directories(${name} SYSTEM PRIVATE
      "$<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>")
  endforeach()
  foreach(header IN LISTS headers)
    target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
  endforeach()
endfunction()

function(kova_precompile_qt_headers)
  if(NOT KOVA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(gui_free QtCore QSqlDatabase QSqlError QSqlQuery QSqlRecord)
  _kova_add_pch_target(kova_pch_gui_free "${gui_free}" Sql)
  _kova_add_pch_target(kova_pch_widgets "${gui_free};QtGui;QtWidgets" Sql Gui Widgets)

  get_directory_property(project_options DIRECTORY "${CMAKE_SOURCE_DIR}" COMPILE_OPTIONS)
  _kova_targets_of("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(target MATCHES "^kova_pch_" OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR NOT options STREQUAL project_options) # own options (the fuzzers') would not match
      continue()
    endif()
    _kova_path_to(${target} "^Qt[0-9]*::Core$" core)
    if(NOT core)
      continue()
    endif()
    _kova_path_to(${target} "^Qt[0-9]*::Widgets$" widgets)
    if(widgets)
      target_precompile_headers(${target} REUSE_FROM kova_pch_widgets)
    else()
      target_precompile_headers(${target} REUSE_FROM kova_pch_gui_free)
    endif()
  endforeach()
endfunction()
