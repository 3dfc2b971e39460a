# SPDX-License-Identifier: GPL-3.0-or-later
# The Python module's Debian package: cpack -G DEB makes python3-travek5 beside travek5, from
# the same run; it puts the package travek5 under the system's Python package folder, depends
# on travek5 of the same version (its travek5-cli and ephemerides) and on this Python version,
# and lintian finds no error in it. Both unpacked into one tree (as dpkg -i of both),
# `python3 -c 'import travek5'` works from any folder, reports the programs' version, finds the
# packaged travek5-cli and runs an experiment.
#   cmake -DBUILD=... -DSOURCE=... -DVERSION=... -DCPACK=cpack -DDPKG_DEB=dpkg-deb
#         -DLINTIAN=lintian|"" -DPYTHON=python3 -DPACKAGE_DIR=lib/python3/dist-packages
#         -DWORK=folder -P package_test.cmake
include(${SOURCE}/tests/package/support.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/elsewhere")

run(EXIT 0 DIR "${WORK}" OUT out COMMAND ${CPACK} --config "${BUILD}/CPackConfig.cmake" -G DEB
    -B "${WORK}/out")
file(GLOB packages "${WORK}/out/python3-travek5_*.deb")
file(GLOB main "${WORK}/out/travek5_*.deb")
list(LENGTH packages count)
list(LENGTH main main_count)
if(NOT count EQUAL 1 OR NOT main_count EQUAL 1)
  fail("cpack -G DEB made ${count} python3-travek5 and ${main_count} travek5 packages in "
       "${WORK}/out, expected one of each:\n${out}")
  finish("${WORK}")
endif()
get_filename_component(name "${packages}" NAME)
expect_match("${name}" "^python3-travek5_${VERSION}_[a-z0-9]+\\.deb$" "package file name")

set(module ./usr/${PACKAGE_DIR}/travek5)
run(EXIT 0 OUT contents COMMAND ${DPKG_DEB} -c "${packages}")
foreach(file __init__.py __init__.pyi _travek5.pyi py.typed)
  string(REPLACE "." "\\." pattern "${module}/${file}")
  expect_match("${contents}" " ${pattern}\n" "the package holds ${module}/${file}")
endforeach()
string(REPLACE "." "\\." pattern "${module}")
expect_match("${contents}" " ${pattern}/_travek5\\.[^\n]*\\.so\n" "the package holds the compiled module")
foreach(file copyright changelog.gz)
  string(REPLACE "." "\\." pattern "./usr/share/doc/python3-travek5/${file}")
  expect_match("${contents}" " ${pattern}\n" "the package holds its ${file}")
endforeach()
if(contents MATCHES " \\./usr/bin/")
  fail("python3-travek5 holds programs, which are travek5's:\n${contents}")
endif()
run(EXIT 0 OUT info COMMAND ${DPKG_DEB} -I "${packages}")
expect_match("${info}" "\n Package: python3-travek5\n" "package name")
expect_match("${info}" "\n Section: python\n" "package section")
string(REGEX MATCH "\n Depends: ([^\n]*)" depends "${info}")
set(depends "${CMAKE_MATCH_1}")
string(REPLACE "." "\\." version "${VERSION}")
expect_match("${depends}" "(^|, )travek5 \\(= ${version}\\)(,|$)" "Depends names travek5 of this version")
expect_match("${depends}" "(^|, )python3 \\(>= 3\\.[0-9]+\\), python3 \\(<< 3\\.[0-9]+\\)"
             "Depends names the Python version the module is built for")
expect_match("${depends}" "(^|, )libstdc\\+\\+6( \\(|,|$)" "Depends names libstdc++6")
expect_match("${info}" "\n Recommends: [^\n]*python3-numpy" "the package recommends numpy")
expect_match("${info}" "\n Recommends: [^\n]*python3-pandas" "the package recommends pandas")

if(LINTIAN)
  run(EXIT 0 OUT lint ERR lint_err COMMAND ${LINTIAN} --fail-on error --tag-display-limit 0
      "${packages}")
  if(NOT lint STREQUAL "")
    message(STATUS "lintian ${name}:\n${lint}")
  endif()
endif()

# Both unpacked into one tree, imported from another folder with only the tree's Python folder
# on the path (dpkg -i puts it on the system interpreter's path).
run(EXIT 0 COMMAND ${DPKG_DEB} -x "${packages}" "${WORK}/root")
run(EXIT 0 COMMAND ${DPKG_DEB} -x "${main}" "${WORK}/root")
set(ENV{PYTHONPATH} "${WORK}/root/usr/${PACKAGE_DIR}")
unset(ENV{TRAVEK5_CLI})
set(script [=[
import sys, travek5
assert travek5.__file__.startswith(sys.argv[1]), travek5.__file__
print(travek5.__version__)
print(travek5.cli_program())
e = travek5.Experiment(subtest=7, folder=sys.argv[2], end=1)
print(e.run()["finished"])
print(len(e.records()))
]=])
run(EXIT 0 DIR "${WORK}/elsewhere" OUT out COMMAND ${PYTHON} -c "${script}" "${WORK}/root"
    "${WORK}/elsewhere/work")
expect_match("${out}" "^${VERSION}\n" "travek5.__version__ is the programs' version")
string(REPLACE "+" "\\+" root "${WORK}/root")
expect_match("${out}" "\n${root}/usr/bin/travek5-cli\n" "the packaged travek5-cli is found")
expect_match("${out}" "\nTrue\n2\n$" "an experiment runs and its two records are read")
finish("${WORK}")
