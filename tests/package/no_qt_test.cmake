# SPDX-License-Identifier: GPL-3.0-or-later
# travek5-cli links no Qt: neither its dynamic section (the libraries it names itself) nor the
# dynamic loader's full list of what it loads (ldd, through the libraries it names) holds a Qt
# library. Only the chart program travek5-plot, which travek5-cli plot runs, loads Qt.
#   cmake -DCLI=... -DREADELF=... -DLDD=... -P no_qt_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)

run(EXIT 0 OUT dynamic COMMAND "${READELF}" --dynamic "${CLI}")
expect_match("${dynamic}" "\\(NEEDED\\)" "readelf --dynamic ${CLI} lists the needed libraries")
if(dynamic MATCHES "\\(NEEDED\\)[^\n]*(libQt[^]\n]*)")
  fail("${CLI} names ${CMAKE_MATCH_1} in its dynamic section:\n${dynamic}")
endif()
run(EXIT 0 OUT loaded COMMAND "${LDD}" "${CLI}")
expect_match("${loaded}" "libc\\.so" "ldd ${CLI} lists the C library")
if(loaded MATCHES "(libQt[^ \n]*)")
  fail("${CLI} loads ${CMAKE_MATCH_1}:\n${loaded}")
endif()

finish("")
