# SPDX-License-Identifier: GPL-3.0-or-later
# cpack -G DEB makes the Debian package travek5 (and python3-travek5 beside it) whose control
# data name the libraries' packages as dependencies and whose contents are the installed tree
# under /usr, but for the Python module; unpacked, its travek5-cli runs and finds its
# ephemerides; lintian finds no error in either package.
#   cmake -DBUILD=... -DSOURCE=... -DVERSION=... -DGUI=ON|OFF -DMAN=ON|OFF -DCPACK=cpack
#         -DDPKG_DEB=dpkg-deb -DLINTIAN=lintian -DWORK=folder -P debian_package_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

run(EXIT 0 DIR "${WORK}" OUT out COMMAND ${CPACK} --config "${BUILD}/CPackConfig.cmake" -G DEB
    -B "${WORK}/out")
# One package per component: travek5 (the programs) and, when the Python module is built,
# python3-travek5 (tests/python/package_test.cmake looks into that one).
file(GLOB all_packages "${WORK}/out/*.deb")
file(GLOB packages "${WORK}/out/travek5_*.deb")
file(GLOB python_packages "${WORK}/out/python3-travek5_*.deb")
list(LENGTH all_packages count)
list(LENGTH packages main_count)
list(LENGTH python_packages python_count)
math(EXPR known "${main_count} + ${python_count}")
if(NOT main_count EQUAL 1 OR python_count GREATER 1 OR NOT known EQUAL count)
  fail("cpack -G DEB made ${count} packages in ${WORK}/out, expected travek5 and at most "
       "python3-travek5:\n${out}")
  finish("${WORK}")
endif()
get_filename_component(name "${packages}" NAME)
expect_match("${name}" "^travek5_${VERSION}_[a-z0-9]+\\.deb$" "package file name")

run(EXIT 0 OUT info COMMAND ${DPKG_DEB} -I "${packages}")
expect_match("${info}" "\n Package: travek5\n" "package name")
expect_match("${info}" "\n Version: ${VERSION}\n" "package version")
expect_match("${info}" "\n Section: science\n" "package section")
string(REGEX MATCH "\n Depends: ([^\n]*)" depends "${info}")
set(depends "${CMAKE_MATCH_1}")
set(libraries libc6 libstdc\\+\\+6 libpng16-16)
if(GUI)
  list(APPEND libraries libqt6core6 libqt6gui6 libqt6widgets6)
endif()
foreach(library IN LISTS libraries)
  expect_match("${depends}" "(^|, )${library}( \\(|,|$)" "Depends names ${library}")
endforeach()

run(EXIT 0 OUT contents COMMAND ${DPKG_DEB} -c "${packages}")
set(files ./usr/bin/travek5-cli ./usr/share/travek5/EPHEM7.DB ./usr/share/travek5/EPHEM1.DB
    ./usr/share/doc/travek5/copyright ./usr/share/doc/travek5/changelog.gz)
if(GUI)
  list(APPEND files ./usr/bin/travek5 ./usr/bin/travek5-plot
       ./usr/share/applications/org.travek5.Travek5.desktop
       ./usr/share/metainfo/org.travek5.Travek5.metainfo.xml
       ./usr/share/icons/hicolor/scalable/apps/org.travek5.Travek5.svg)
endif()
if(MAN)
  list(APPEND files ./usr/share/man/man1/travek5-cli.1.gz)
  if(GUI)
    list(APPEND files ./usr/share/man/man1/travek5.1.gz ./usr/share/man/man1/travek5-plot.1.gz)
  endif()
endif()
foreach(file IN LISTS files)
  string(REPLACE "+" "\\+" pattern "${file}")
  string(REPLACE "." "\\." pattern "${pattern}")
  expect_match("${contents}" " ${pattern}\n" "the package holds ${file}")
endforeach()
expect_match("${contents}" "-rwxr-xr-x [^\n]* \\./usr/bin/travek5-cli\n" "travek5-cli is executable")
if(contents MATCHES "/python3/")
  fail("the package travek5 holds the Python module, which is python3-travek5's:\n${contents}")
endif()

# Debian's package checker finds no error in either package (its warnings and notes are shown
# when it has any).
foreach(package IN LISTS all_packages)
  get_filename_component(package_name "${package}" NAME)
  run(EXIT 0 OUT lint ERR lint_err COMMAND ${LINTIAN} --fail-on error --tag-display-limit 0
      "${package}")
  if(NOT lint STREQUAL "")
    message(STATUS "lintian ${package_name}:\n${lint}")
  endif()
endforeach()

# Unpacked anywhere, the packaged program finds the packaged ephemerides.
run(EXIT 0 COMMAND ${DPKG_DEB} -x "${packages}" "${WORK}/root")
unset(ENV{TRAVEK5_DATA_DIR})
run(EXIT 0 DIR "${WORK}" COMMAND "${WORK}/root/usr/bin/travek5-cli" run --test 1 --planet 1
    --end 1 --dir "${WORK}/work")
expect_same_file("${WORK}/work/EPHEM7.DB" "${SOURCE}/data/EPHEM7.DB" "EPHEM7.DB from the package")
expect_file("${WORK}/work/TRAVEK5X.TX0")

finish("${WORK}")
