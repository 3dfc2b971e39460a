# SPDX-License-Identifier: GPL-3.0-or-later
# --help and --version of both programs: exit 0 with the text on standard output, the version
# being the CMake project version; the desktop program answers with no display and no Qt
# platform, and reports a bad command line with exit 2.
#   cmake -DCLI=... [-DGUI=...] -DVERSION=... -DWORK=folder -P version_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

run(EXIT 0 OUT out COMMAND ${CLI} --version)
expect_match("${out}" "^travek5-cli ${VERSION}\n$" "travek5-cli --version")
foreach(option --help -h help)
  run(EXIT 0 OUT out COMMAND ${CLI} ${option})
  expect_match("${out}" "Usage: travek5-cli <subcommand>" "travek5-cli ${option}")
  expect_match("${out}" "--version" "travek5-cli ${option} names --version")
endforeach()

if(GUI)
  # Without a display: help and version only.
  foreach(option --help -h)
    run(EXIT 0 NO_DISPLAY OUT out COMMAND ${GUI} ${option})
    expect_match("${out}" "^Usage: travek5 \\[options\\]" "travek5 ${option}")
    foreach(documented "--dir <DIR>" "--screenshots <DIR>" "--version" "-h, --help")
      expect_match("${out}" "${documented}" "travek5 ${option} documents ${documented}")
    endforeach()
  endforeach()
  run(EXIT 0 NO_DISPLAY OUT out COMMAND ${GUI} --version)
  expect_match("${out}" "^travek5 ${VERSION}\n$" "travek5 --version")
  run(EXIT 0 NO_DISPLAY OUT out COMMAND ${GUI} --dir "${WORK}/unused" --help)
  expect_match("${out}" "^Usage: travek5" "travek5 --dir DIR --help")
  if(EXISTS "${WORK}/unused")
    fail("travek5 --dir DIR --help created the working folder")
  endif()
  # A bad command line is reported before any window is needed.
  run(EXIT 2 NO_DISPLAY ERR err COMMAND ${GUI} --dir)
  expect_match("${err}" "^travek5: Missing value after '--dir'" "travek5 --dir")
  run(EXIT 2 NO_DISPLAY ERR err COMMAND ${GUI} --no-such-option)
  expect_match("${err}" "^travek5: Unknown option 'no-such-option'" "travek5 --no-such-option")
  expect_match("${err}" "\nUsage: travek5 " "travek5 --no-such-option shows the usage")
  run(EXIT 2 NO_DISPLAY ERR err COMMAND ${GUI} stray)
  expect_match("${err}" "^travek5: unknown argument stray" "travek5 stray")
  # Next to Qt's own options, the desktop program's are judged once QApplication has taken
  # Qt's.
  set(ENV{QT_QPA_PLATFORM} offscreen)
  run(EXIT 2 ERR err COMMAND ${GUI} -platform offscreen --no-such-option)
  expect_match("${err}" "^travek5: Unknown option 'no-such-option'" "travek5 -platform offscreen --no-such-option")
  run(EXIT 2 ERR err COMMAND ${GUI} -style fusion stray)
  expect_match("${err}" "travek5: unknown argument stray" "travek5 -style fusion stray")
  # Qt's own options still reach Qt, and the desktop program's own options still work.
  run(EXIT 0 COMMAND ${GUI} -platform offscreen --screenshots "${WORK}/shots")
  foreach(name control-form menu-form display-form figure-form figure-view)
    expect_file("${WORK}/shots/${name}.png")
  endforeach()
endif()

finish("${WORK}")
