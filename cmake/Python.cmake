# SPDX-License-Identifier: GPL-3.0-or-later
# The Python module travek5: the compiled part _travek5 (pybind11, on travek5core) and the
# pure-Python part from python/travek5/, put together in build/python/travek5/ so that
# PYTHONPATH=build/python imports it from the build tree; installed into the system's Python
# package folder and the Debian package; its pytest tests and the example notebook as CTest
# tests (label python).
#
#   lib/python3/dist-packages/travek5/   __init__.py, _travek5*.so, *.pyi, py.typed
option(TRAVEK5_BUILD_PYTHON "Build the Python module travek5" ON)
# A sanitizer build's module would need the sanitizer run-time preloaded into the interpreter.
if(NOT TRAVEK5_BUILD_PYTHON OR TRAVEK5_SANITIZE)
  return()
endif()

# Every Python package the module uses (numpy, pandas, matplotlib, pytest, nbconvert) comes
# from Debian, so the system interpreter is the one to build for, not whichever python3 is
# first on the PATH.
if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python 3 COMPONENTS Interpreter Development.Module QUIET)
find_package(pybind11 CONFIG QUIET)
if(NOT Python_FOUND OR NOT pybind11_FOUND)
  message(WARNING "python3-dev or pybind11-dev not found: the Python module travek5 is not built "
                  "(tools/install-deps.sh installs them)")
  return()
endif()

set(TRAVEK5_PYTHON_DIR ${CMAKE_BINARY_DIR}/python)
set(TRAVEK5_PYTHON_PACKAGE_DIR ${TRAVEK5_PYTHON_DIR}/travek5)

file(GLOB TRAVEK5_PYTHON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/python/*.cpp)
# NO_EXTRAS: no link-time optimisation across the module and the core, whose objects are built
# once for every program with the same options.
pybind11_add_module(_travek5 NO_EXTRAS ${TRAVEK5_PYTHON_SOURCES})
travek5_include_root(python TRAVEK5_PYTHON_INCLUDE python ui figures sim files setup state platform)
target_include_directories(_travek5 PRIVATE ${TRAVEK5_PYTHON_INCLUDE})
target_link_libraries(_travek5 PRIVATE travek5core)
target_compile_definitions(_travek5 PRIVATE TRAVEK5_VERSION="${PROJECT_VERSION}")
set_target_properties(_travek5 PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TRAVEK5_PYTHON_PACKAGE_DIR})

# The pure-Python part, copied beside the compiled one (configure_file copies again when a
# source changes).
file(GLOB TRAVEK5_PYTHON_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/travek5/*.py
     ${CMAKE_SOURCE_DIR}/python/travek5/*.pyi ${CMAKE_SOURCE_DIR}/python/travek5/py.typed)
foreach(file IN LISTS TRAVEK5_PYTHON_FILES)
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${TRAVEK5_PYTHON_PACKAGE_DIR}/${name} COPYONLY)
endforeach()

# Debian's folder for Python packages of every Python 3 version; under the prefix /usr (the
# Debian package) it is on the system interpreter's path.
set(TRAVEK5_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
    "Folder under the install prefix for the Python package travek5")
install(TARGETS _travek5 LIBRARY DESTINATION ${TRAVEK5_PYTHON_INSTALL_DIR}/travek5
  COMPONENT python)
install(FILES ${TRAVEK5_PYTHON_FILES} DESTINATION ${TRAVEK5_PYTHON_INSTALL_DIR}/travek5
  COMPONENT python)
# The Debian package python3-travek5 (cmake/Install.cmake makes one package per component). The
# compiled module is built for this Python version; its sweeps and charts run the travek5-cli of
# the package travek5, and it finds that package's ephemerides. dpkg-shlibdeps adds the C and
# C++ libraries; the tables and charts want numpy, pandas and matplotlib.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-travek5)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_COMPONENT_PYTHON_DEPENDS programs)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
math(EXPR TRAVEK5_PYTHON_NEXT_MINOR "${Python_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${TRAVEK5_PYTHON_NEXT_MINOR})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-numpy, python3-pandas")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-matplotlib")
string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
  "The Python module travek5 (import travek5) runs Travek5's experiments on the\n"
  "same code as travek5-cli: stored commands built from keyword arguments, runs\n"
  "that resume exactly, the revolution records and apsides as pandas DataFrames,\n"
  "the state as numpy arrays, sweeps and charts.")

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/python ${CMAKE_BINARY_DIR}/tests/python)
