# One library per source folder. Sources are globbed so that a new class is
# one new file pair, not an edit of a shared list.
function(ferlo_add_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  ferlo_precompile_headers(${name})
endfunction()

# With FERLO_PRECOMPILE_HEADERS, `name` parses the headers of
# cmake/precompiled once instead of once per file: Core.h always, Widgets.h
# when it builds on Qt Widgets, and the further ones named (say, Tests.h).
function(ferlo_precompile_headers name)
  if(NOT FERLO_PRECOMPILE_HEADERS)
    return()
  endif()
  set(dir "${PROJECT_SOURCE_DIR}/cmake/precompiled")
  set(cxx "$<COMPILE_LANGUAGE:CXX>")
  set(widgets "$<IN_LIST:QT_WIDGETS_LIB,$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>>")
  set(headers "$<${cxx}:${dir}/Core.h>" "$<$<AND:${cxx},${widgets}>:${dir}/Widgets.h>")
  foreach(header IN LISTS ARGN)
    list(APPEND headers "$<${cxx}:${dir}/${header}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# One test program per test folder; every *Test.cpp in it is a part of that
# program, and every test case is registered with CTest on its own so that
# CTest can run them in parallel. The suites named in SERIAL_SUITES (gtest
# suite names, wildcards allowed) draw on a display of their own: the folder
# registers them itself, one serial "screens" test each, so they are left
# out here, or they would run twice, once among the parallel tests.
function(ferlo_add_test_dir name)
  cmake_parse_arguments(ARG "" "" "DEPS;SERIAL_SUITES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ferlo_test_support GTest::gtest GTest::gtest_main)
  ferlo_precompile_headers(${name} Tests.h)
  set(filter "")
  if(ARG_SERIAL_SUITES)
    list(TRANSFORM ARG_SERIAL_SUITES APPEND ".*" OUTPUT_VARIABLE excluded)
    list(JOIN excluded ":" excluded)
    set(filter "-${excluded}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}"
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt,
# so that a new module is picked up without editing its parent.
function(ferlo_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A module that programs open on first use instead of linking (see
# platform/core/ModuleLibrary.h): lib<name>.so, exporting only what it marks
# so, built into the build tree's module folder and installed in the bundle's
# lib folder, beside its programs' bin folder.
function(ferlo_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${FERLO_MODULE_BUILD_DIR}")
  set(bundle_contents "${FERLO_BUNDLE_CONTENTS}")
  if(bundle_contents STREQUAL "")
    set(bundle_contents "Ferlo.prefPane/Contents")
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION "${bundle_contents}/lib")
endfunction()
