# SPDX-License-Identifier: GPL-3.0-or-later
# The programs' version, the installed layout, the manual pages and the Debian package.
#
#   bin/travek5, bin/travek5-cli, bin/travek5-plot    the programs (travek5-plot, the chart
#                                                     program that travek5-cli plot runs, with
#                                                     the desktop program only)
#   share/travek5/EPHEM7.DB, EPHEM1.DB                the shipped start ephemerides
#   share/applications/org.travek5.Travek5.desktop    desktop entry        (with the desktop
#   share/metainfo/org.travek5.Travek5.metainfo.xml   AppStream metadata    program only)
#   share/icons/hicolor/scalable/apps/org.travek5.Travek5.svg
#   share/man/man1/travek5.1.gz, travek5-cli.1.gz,    manual pages, made from the programs' --help
#                  travek5-plot.1.gz
#   share/doc/travek5/README.md, docs/*.png          the guide and its pictures
#   share/doc/travek5/copyright, changelog.gz        licence (Debian's form) and changelog
#
# The target travek5-installable builds everything that cmake --install copies (the programs
# and their manual pages); ./run.sh builds it, so an install right after it finds every file.
include(GNUInstallDirs)
# Everything installed here is the package travek5 (the component "programs"); the Python
# module's files name their own component, python (cmake/Python.cmake).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME programs)

add_custom_target(travek5-installable)
add_dependencies(travek5-installable travek5-cli)
# _travek5: the Python module, which the install copies too (cmake/Python.cmake).
foreach(program travek5 travek5-plot _travek5)
  if(TARGET ${program})
    add_dependencies(travek5-installable ${program})
  endif()
endforeach()

set(TRAVEK5_APP_ID org.travek5.Travek5)
set(TRAVEK5_PACKAGE_CONTACT "Travek5 developers <travek5@example.org>" CACHE STRING
    "Maintainer field of the Debian package and of its changelog")

# Every program reports the CMake project version with --version.
target_compile_definitions(travek5-cli PRIVATE TRAVEK5_VERSION="${PROJECT_VERSION}")
foreach(program travek5 travek5-plot)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE TRAVEK5_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()
# travek5-cli plot runs the travek5-plot beside it, else the one in the install folder.
target_compile_definitions(travek5cli PRIVATE TRAVEK5_INSTALL_BINDIR="${CMAKE_INSTALL_FULL_BINDIR}")

# An installed program finds the shipped ephemerides through its own location
# (/proc/self/exe): the data folder relative to the program folder, so that the installed tree
# can move as a whole.
file(RELATIVE_PATH TRAVEK5_DATA_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/travek5")
target_compile_definitions(travek5_setup PRIVATE TRAVEK5_DATA_FROM_BIN="${TRAVEK5_DATA_FROM_BIN}")

install(TARGETS travek5-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/EPHEM7.DB ${CMAKE_SOURCE_DIR}/data/EPHEM1.DB
        DESTINATION ${CMAKE_INSTALL_DATADIR}/travek5)
# The guide with the pictures it shows.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/travek5)
# The licence in the machine-readable form of Debian's copyright files (the complete text is
# LICENSE in the sources, and /usr/share/common-licenses/GPL-3 on Debian systems).
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/travek5)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/travek5/docs
        FILES_MATCHING PATTERN "*.png" PATTERN "*.svg")
if(TARGET travek5-plot)
  install(TARGETS travek5-plot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET travek5)
  install(TARGETS travek5 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/data/${TRAVEK5_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/data/${TRAVEK5_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${TRAVEK5_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Manual pages: help2man runs the built program's --help and --version (with no display: the
# desktop program answers both before it opens any window). With SUBCOMMANDS, the page also
# holds the --help text of every subcommand the program lists with --subcommand-names (its own
# subcommand table). gzip compresses the pages, as Debian installs them.
find_program(TRAVEK5_HELP2MAN help2man)
find_program(TRAVEK5_GZIP gzip REQUIRED)
function(travek5_man_page program description)
  cmake_parse_arguments(M "SUBCOMMANDS" "" "SEE_ALSO" ${ARGN})
  set(output ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  string(REPLACE ";" "," see_also "${M_SEE_ALSO}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${TRAVEK5_HELP2MAN} -DGZIP=${TRAVEK5_GZIP}
            -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program} "-DDESCRIPTION=${description}"
            -DSUBCOMMANDS=${M_SUBCOMMANDS} "-DSEE_ALSO=${see_also}" -DOUTPUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Manual page ${program}.1 from ${program} --help"
    VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS ${output})
  add_dependencies(travek5-installable ${program}-man)
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
if(TRAVEK5_HELP2MAN)
  travek5_man_page(travek5-cli "numerical experiments with the Sun and planets, without windows"
    SUBCOMMANDS SEE_ALSO travek5)
  if(TARGET travek5-plot)
    # travek5-cli plot --help, on the page of travek5-cli, is the chart program's help.
    add_dependencies(travek5-cli-man travek5-plot)
    travek5_man_page(travek5-plot "charts of a sub test's apsides or of a sweep's rates, as PNG or SVG"
      SEE_ALSO travek5-cli travek5)
  endif()
  if(TARGET travek5)
    travek5_man_page(travek5 "numerical experiments with the Sun and planets under gravity of finite speed"
      SEE_ALSO travek5-cli)
  endif()
else()
  message(WARNING "help2man not found: the manual pages are not made or installed "
                  "(tools/install-deps.sh installs it)")
endif()

# The Debian changelog from the newest entry of CHANGELOG.md.
set(TRAVEK5_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${TRAVEK5_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DPACKAGE=travek5
          "-DMAINTAINER=${TRAVEK5_PACKAGE_CONTACT}" -DGZIP=${TRAVEK5_GZIP}
          -DOUTPUT=${TRAVEK5_CHANGELOG} -P ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Debian changelog from CHANGELOG.md"
  VERBATIM)
add_custom_target(travek5-changelog ALL DEPENDS ${TRAVEK5_CHANGELOG})
add_dependencies(travek5-installable travek5-changelog)
install(FILES ${TRAVEK5_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/travek5)
if(TARGET _travek5)
  # Every Debian package has its licence and changelog in a folder of its own name.
  install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${TRAVEK5_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-travek5 COMPONENT python)
endif()

# cpack -G DEB: a Debian package installing under /usr; dpkg-shlibdeps finds the libraries the
# programs link (libc, libstdc++, libpng, Qt 6) and names their packages as dependencies.
set(CPACK_PACKAGE_NAME travek5)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Travek5 developers")
set(CPACK_PACKAGE_CONTACT "${TRAVEK5_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "planetary orbits under gravity that travels at a finite speed")
# The synopsis is the summary above; this is the long description (lines below 80 columns,
# as Debian's tools show them).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Travek5 integrates the Sun and up to seven planets under Newtonian gravity\n"
  "whose pull travels at a finite speed c, finds every aphelion and perihelion\n"
  "passage and measures per revolution the apsidal distances, eccentricity,\n"
  "node, inclination and the turning rate of the line of apsides. It ships a\n"
  "desktop program (travek5) and a command-line program (travek5-cli) with the\n"
  "start ephemerides.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# One package per component from the one cpack run: travek5 (programs) and, when the Python
# module is built, python3-travek5 (python; cmake/Python.cmake names it).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME travek5)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/")
include(CPack)

# The tests of the version options, the installed tree, the desktop files and the package.
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
