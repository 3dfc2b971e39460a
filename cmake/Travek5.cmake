# SPDX-License-Identifier: GPL-3.0-or-later
# The layers from the lowest up. A source may include headers of its own layer and of the
# layers below it only; studies (parameter studies and the run options as checked values, no
# printing of their own beyond a study's progress) lies below every front end; cli and qt are two front ends on the same core and do not see each
# other; app holds the programs on qt: the desktop program, and the chart program travek5-plot,
# which reads its options as travek5-cli's subcommands do; python (the Python module) is a third
# front end beside cli and qt and sees neither. check_layers.cmake tests the sources against this
# order (the layering test); the include roots below make the compiler hold it as well.
set(TRAVEK5_LAYERS platform state setup files sim figures ui studies cli qt python app)

# travek5_layer_rank(LAYER OUT): the position of LAYER in the order (cli, qt and python share one).
function(travek5_layer_rank layer out)
  list(FIND TRAVEK5_LAYERS ${layer} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "travek5: ${layer} is not a layer (layers: ${TRAVEK5_LAYERS})")
  endif()
  if(layer STREQUAL "qt" OR layer STREQUAL "python")
    set(rank 8)  # beside cli
  elseif(layer STREQUAL "app")
    set(rank 9)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# travek5_include_root(NAME OUT LAYERS...): a folder in the build tree that holds a link to
# src/LAYER for each listed layer and nothing else. A target whose only include folder for our
# own headers is this root cannot include a header of any other layer: "sim/run.h" is simply
# not there. The links are made at configure time; links of layers no longer listed are removed
# (the link itself; file(REMOVE) does not follow it).
function(travek5_include_root name out)
  set(root ${CMAKE_BINARY_DIR}/layer-include/${name})
  file(MAKE_DIRECTORY ${root})
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(entry IN LISTS present)
    if(NOT entry IN_LIST ARGN)
      file(REMOVE ${root}/${entry})
    endif()
  endforeach()
  foreach(layer IN LISTS ARGN)
    set(link ${root}/${layer})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} target)
      if(NOT target STREQUAL "${CMAKE_SOURCE_DIR}/src/${layer}")
        file(REMOVE ${link})  # left from a source tree elsewhere
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${layer} ${link} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# travek5_layer(NAME [DEPENDENCIES...]): an object library from src/NAME/*.cpp that sees the
# headers of NAME and of the listed layers only, each of which must lie below NAME.
function(travek5_layer name)
  travek5_layer_rank(${name} own)
  foreach(dep IN LISTS ARGN)
    travek5_layer_rank(${dep} below)
    if(NOT below LESS own)
      message(FATAL_ERROR "travek5_layer(${name}): ${dep} is not below ${name}")
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(travek5_${name} OBJECT ${sources})
  travek5_include_root(${name} root ${name} ${ARGN})
  target_include_directories(travek5_${name} PRIVATE ${root})
  target_compile_definitions(travek5_${name} PUBLIC TRAVEK5_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  # The layers below come first on the link line of anything that links this one.
  foreach(dep IN LISTS ARGN)
    target_link_libraries(travek5_${name} PUBLIC travek5_${dep})
  endforeach()
endfunction()

# The CTest labels: core (every headless test; `ctest -L core` runs them alone), gui (the Qt
# widget tests), cli (travek5-cli run as a program), physics (results compared with the
# integrator's reference and published values), slow (the longest ones, from about 0.2 s in a
# release build and many times that under the sanitizers: fuzzing, signals, resumed runs),
# python (the Python module's tests, the notebook and its package test).
set(TRAVEK5_TEST_LABELS core gui cli physics slow cluster python)

# travek5_test(NAME LAYERS layer... SOURCES file... LABELS label... [SLOW filter] [LIBS lib...]):
# a GoogleTest executable that links only the layers it needs, so that work on one layer does
# not stop the tests of another. Its tests get LABELS; those matching the GoogleTest filter SLOW
# (such as "Fuzz.*:Cli.CtrlC*") get the label slow as well.
function(travek5_test name)
  cmake_parse_arguments(T "" "SLOW" "LAYERS;SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "travek5_test(${name}): give its LABELS (${TRAVEK5_TEST_LABELS})")
  endif()
  foreach(label IN LISTS T_LABELS)
    if(NOT label IN_LIST TRAVEK5_TEST_LABELS)
      message(FATAL_ERROR "travek5_test(${name}): ${label} is not a label (${TRAVEK5_TEST_LABELS})")
    endif()
  endforeach()
  foreach(source IN LISTS T_SOURCES)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    if(NOT EXISTS ${source})
      message(WARNING "${name}: ${source} is missing; the test is not built")
      return()
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES})
  foreach(layer IN LISTS T_LAYERS)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:travek5_${layer}>)
  endforeach()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TRAVEK5_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
    TRAVEK5_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  # The labels are set by a file of our own that CTest reads after the discovered tests, from
  # the lists of test names the discovery leaves (gtest_discover_tests' PROPERTIES cannot pass
  # a list of labels).
  set(lists ${name}_TESTS)
  if(T_SLOW)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_SLOW}"
      TEST_LIST ${name}_TESTS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_SLOW}"
      TEST_LIST ${name}_SLOW_TESTS)
    list(APPEND lists ${name}_SLOW_TESTS)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  endif()
  set(script "")
  foreach(list IN LISTS lists)
    set(labels ${T_LABELS})
    if(list MATCHES "_SLOW_TESTS$")
      list(APPEND labels slow)
    endif()
    string(APPEND script "if(${list})\n"
      "  set_tests_properties(\${${list}} PROPERTIES LABELS \"${labels}\")\n"
      "endif()\n")
  endforeach()
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file} "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
