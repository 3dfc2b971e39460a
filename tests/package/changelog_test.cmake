# SPDX-License-Identifier: GPL-3.0-or-later
# The newest entry of CHANGELOG.md is the project version's, of the date of the newest release
# in the AppStream metadata; the Debian changelog made from it names that version.
#   cmake -DSOURCE=... -DBUILD=... -DVERSION=... -P changelog_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)

file(STRINGS "${SOURCE}/CHANGELOG.md" headings REGEX "^## ")
list(GET headings 0 newest)
if(NOT newest MATCHES "^## \\[([^]]+)\\] - ([0-9-]+)$")
  fail("CHANGELOG.md: the newest heading '${newest}' is not '## [version] - YYYY-MM-DD'")
endif()
set(version "${CMAKE_MATCH_1}")
set(date "${CMAKE_MATCH_2}")
if(NOT version STREQUAL VERSION)
  fail("CHANGELOG.md: the newest entry is ${version}, the project version is ${VERSION}: "
       "add an entry '## [${VERSION}] - date'")
endif()

file(READ "${SOURCE}/data/org.travek5.Travek5.metainfo.xml" xml)
string(REGEX MATCH "<release version=\"([^\"]*)\" date=\"([^\"]*)\"" release "${xml}")
if(NOT CMAKE_MATCH_1 STREQUAL version OR NOT CMAKE_MATCH_2 STREQUAL date)
  fail("CHANGELOG.md's newest entry is ${version} of ${date}, the metainfo's newest release "
       "${CMAKE_MATCH_1} of ${CMAKE_MATCH_2}")
endif()

execute_process(COMMAND gzip -dc "${BUILD}/doc/changelog.gz" OUTPUT_VARIABLE log
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("cannot uncompress ${BUILD}/doc/changelog.gz (gzip -dc ended with ${status})")
endif()
expect_match("${log}" "^travek5 \\(${VERSION}\\) unstable; urgency=medium\n\n  \\* "
             "the Debian changelog's first entry")
expect_match("${log}" "\n -- [^\n]+ <[^>]+>  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ "
             "the Debian changelog's signature line")

finish("")
