# travek5_layer(NAME [DEPENDENCIES...]): an object library from src/NAME/*.cpp.
function(travek5_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(travek5_${name} OBJECT ${sources})
  target_include_directories(travek5_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(travek5_${name} PUBLIC TRAVEK5_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endfunction()

# travek5_test(NAME LAYERS layer... SOURCES file... [LIBS lib...]): a GoogleTest executable that
# links only the layers it needs, so that work on one layer does not stop the tests of another.
function(travek5_test name)
  cmake_parse_arguments(T "" "" "LAYERS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  foreach(layer IN LISTS T_LAYERS)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:travek5_${layer}>)
  endforeach()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TRAVEK5_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
    TRAVEK5_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
