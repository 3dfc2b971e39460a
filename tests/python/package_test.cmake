# The Python module in the Debian package: cpack -G DEB puts the package travek5 under the
# system's Python package folder; unpacked, `python3 -c 'import travek5'` works from any
# folder, reports the programs' version, finds the packaged travek5-cli beside it and runs an
# experiment.
#   cmake -DBUILD=... -DSOURCE=... -DVERSION=... -DCPACK=cpack -DDPKG_DEB=dpkg-deb
#         -DPYTHON=python3 -DPACKAGE_DIR=lib/python3/dist-packages -DWORK=folder
#         -P package_test.cmake
include(${SOURCE}/tests/package/support.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/elsewhere")

run(EXIT 0 DIR "${WORK}" OUT out COMMAND ${CPACK} --config "${BUILD}/CPackConfig.cmake" -G DEB
    -B "${WORK}/out")
file(GLOB packages "${WORK}/out/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  fail("cpack -G DEB made ${count} packages in ${WORK}/out, expected one:\n${out}")
  finish("${WORK}")
endif()

set(module ./usr/${PACKAGE_DIR}/travek5)
run(EXIT 0 OUT contents COMMAND ${DPKG_DEB} -c "${packages}")
foreach(file __init__.py __init__.pyi _travek5.pyi py.typed)
  string(REPLACE "." "\\." pattern "${module}/${file}")
  expect_match("${contents}" " ${pattern}\n" "the package holds ${module}/${file}")
endforeach()
string(REPLACE "." "\\." pattern "${module}")
expect_match("${contents}" " ${pattern}/_travek5\\.[^\n]*\\.so\n" "the package holds the compiled module")
run(EXIT 0 OUT info COMMAND ${DPKG_DEB} -I "${packages}")
expect_match("${info}" "\n Recommends: [^\n]*python3-numpy" "the package recommends numpy")
expect_match("${info}" "\n Recommends: [^\n]*python3-pandas" "the package recommends pandas")

# Unpacked, imported from another folder with only the package's Python folder on the path
# (dpkg -i puts it on the system interpreter's path).
run(EXIT 0 COMMAND ${DPKG_DEB} -x "${packages}" "${WORK}/root")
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
