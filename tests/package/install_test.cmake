# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a temporary prefix lays out the programs, the ephemerides, the desktop
# files and the manual pages; the installed travek5-cli, started from another folder, takes the
# start ephemerides from the installed share folder (not from the source tree it was built
# from), and keeps doing so when the installed tree is moved as a whole.
#   cmake -DBUILD=... -DSOURCE=... -DGUI=ON|OFF -DMAN=ON|OFF -DWORK=folder -P install_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/elsewhere")
set(prefix "${WORK}/prefix")

run(EXIT 0 COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
set(installed bin/travek5-cli share/travek5/EPHEM7.DB share/travek5/EPHEM1.DB
    share/doc/travek5/README.md share/doc/travek5/docs/control-form.png
    share/doc/travek5/copyright share/doc/travek5/changelog.gz)
if(MAN)
  list(APPEND installed share/man/man1/travek5-cli.1.gz)
endif()
if(GUI)
  list(APPEND installed bin/travek5 bin/travek5-plot share/applications/org.travek5.Travek5.desktop
       share/metainfo/org.travek5.Travek5.metainfo.xml
       share/icons/hicolor/scalable/apps/org.travek5.Travek5.svg)
  if(MAN)
    list(APPEND installed share/man/man1/travek5.1.gz share/man/man1/travek5-plot.1.gz)
  endif()
endif()
foreach(file IN LISTS installed)
  expect_file("${prefix}/${file}")
endforeach()
expect_same_file("${prefix}/share/doc/travek5/copyright" "${SOURCE}/data/copyright"
                 "installed copyright")
foreach(name EPHEM7.DB EPHEM1.DB)
  expect_same_file("${prefix}/share/travek5/${name}" "${SOURCE}/data/${name}" "installed ${name}")
endforeach()
if(MAN)
  read_man_page("${prefix}/share/man/man1/travek5-cli.1.gz" page)
  expect_match("${page}" "\n\\.TH TRAVEK5-CLI \"1\"" "travek5-cli.1 header")
  expect_match("${page}" "\n\\.SH SUBCOMMANDS\n" "travek5-cli.1 has the subcommands")
  expect_match("${page}" "Usage: travek5-cli run --test N" "travek5-cli.1 holds 'run --help'")
  # Every subcommand of the program's table, with its own --help.
  run(EXIT 0 OUT names COMMAND "${prefix}/bin/travek5-cli" --subcommand-names)
  string(STRIP "${names}" names)
  string(REPLACE "\n" ";" names "${names}")
  list(LENGTH names count)
  if(count LESS 9)
    fail("travek5-cli --subcommand-names lists ${count} subcommands: ${names}")
  endif()
  foreach(name IN LISTS names)
    expect_match("${page}" "\n\\.SS ${name}\n\\.nf\nUsage: travek5-cli ${name}"
                 "travek5-cli.1 holds '${name} --help'")
  endforeach()
  if(GUI)
    read_man_page("${prefix}/share/man/man1/travek5.1.gz" page)
    expect_match("${page}" "\n\\.TH TRAVEK5 \"1\"" "travek5.1 header")
    expect_match("${page}" "screenshots" "travek5.1 documents --screenshots")
    read_man_page("${prefix}/share/man/man1/travek5-plot.1.gz" page)
    expect_match("${page}" "\n\\.TH TRAVEK5-PLOT \"1\"" "travek5-plot.1 header")
    expect_match("${page}" "a sweep's folder" "travek5-plot.1 documents --sweep")
  endif()
endif()

# The installed share folder must win over the source tree's data folder, which the programs
# also know: mark the installed EPHEM1.DB, then see which one a new working folder receives.
# (Test 1 reads EPHEM7.DB, which stays as shipped.)
file(WRITE "${prefix}/share/travek5/EPHEM1.DB" "installed copy\n")
unset(ENV{TRAVEK5_DATA_DIR})
foreach(tree prefix moved)
  if(tree STREQUAL "moved")
    file(RENAME "${prefix}" "${WORK}/moved")
  endif()
  set(work "${WORK}/work-${tree}")
  run(EXIT 0 DIR "${WORK}/elsewhere" ERR err COMMAND "${WORK}/${tree}/bin/travek5-cli" run
      --test 1 --planet 1 --end 2 --dir "${work}")
  expect_same_file("${work}/EPHEM7.DB" "${SOURCE}/data/EPHEM7.DB" "EPHEM7.DB copied from ${tree}")
  expect_same_file("${work}/EPHEM1.DB" "${WORK}/${tree}/share/travek5/EPHEM1.DB"
                   "EPHEM1.DB copied from the installed share folder of ${tree}")
  expect_file("${work}/TRAVEK5X.TX0")
  file(STRINGS "${work}/TRAVEK5X.TX0" log)
  list(LENGTH log lines)
  # A header line, then one line per aphelion and perihelion passage of two revolutions.
  if(lines LESS 5)
    fail("${work}/TRAVEK5X.TX0 has ${lines} lines, expected a header and at least four passages")
  endif()
  if(GUI)
    run(EXIT 0 NO_DISPLAY OUT out COMMAND "${WORK}/${tree}/bin/travek5" --version)
    expect_match("${out}" "^travek5 " "installed travek5 --version")
    # travek5-cli plot runs the travek5-plot beside it, in the moved tree as well.
    run(EXIT 0 NO_DISPLAY DIR "${WORK}/elsewhere" OUT out
        COMMAND "${WORK}/${tree}/bin/travek5-cli" plot --help)
    # Its help under the name it was run by, with the options only travek5-plot knows.
    expect_match("${out}" "^Usage: travek5-cli plot " "installed travek5-cli plot --help in ${tree}")
    expect_match("${out}" "  --series OPTION  one line per value of this option"
                 "travek5-plot's own help through travek5-cli plot --help in ${tree}")
  endif()
endforeach()

finish("${WORK}")
