# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry passes desktop-file-validate and the AppStream metadata passes
# appstreamcli validate (offline); both name the installed program, icon and each other, and
# the newest release in the metadata is the CMake project version.
#   cmake -DSOURCE=... -DVERSION=... -DDESKTOP_FILE_VALIDATE=... -DAPPSTREAMCLI=...
#         -DAPP_ID=... -P desktop_files_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)
set(desktop "${SOURCE}/data/${APP_ID}.desktop")
set(metainfo "${SOURCE}/data/${APP_ID}.metainfo.xml")

# desktop-file-validate exits 0 with hints only; anything it says other than a hint is a fault.
run(EXIT 0 OUT out COMMAND ${DESKTOP_FILE_VALIDATE} "${desktop}")
string(REGEX REPLACE "[^\n]*: hint: [^\n]*\n?" "" complaints "${out}")
if(NOT complaints STREQUAL "")
  fail("desktop-file-validate ${desktop}:\n${out}")
endif()
run(EXIT 0 OUT out COMMAND ${APPSTREAMCLI} validate --no-net --no-color "${metainfo}")
expect_match("${out}" "Validation was successful" "appstreamcli validate")

file(STRINGS "${desktop}" entry)
foreach(expected "Exec=travek5" "Icon=${APP_ID}" "Type=Application" "Terminal=false")
  list(FIND entry "${expected}" at)
  if(at LESS 0)
    fail("${desktop} lacks the line ${expected}")
  endif()
endforeach()
expect_file("${SOURCE}/data/icons/${APP_ID}.svg")
file(READ "${SOURCE}/data/icons/${APP_ID}.svg" icon)
expect_match("${icon}" "<svg [^>]*viewBox=\"0 0 128 128\"" "the icon is a square SVG picture")

file(READ "${metainfo}" xml)
expect_match("${xml}" "<id>${APP_ID}</id>" "metainfo id")
expect_match("${xml}" "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
             "metainfo launches the desktop entry")
expect_match("${xml}" "<binary>travek5</binary>" "metainfo names the program")
string(REGEX MATCH "<release version=\"([^\"]*)\"" newest "${xml}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  fail("the newest release in ${metainfo} is '${CMAKE_MATCH_1}', the project version is ${VERSION}: add a <release> for it")
endif()
finish("")
