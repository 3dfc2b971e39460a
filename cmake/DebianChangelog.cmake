# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DCHANGELOG=CHANGELOG.md -DPACKAGE=name -DMAINTAINER="Name <mail>" -DGZIP=gzip
#       -DOUTPUT=changelog.gz -P DebianChangelog.cmake
#
# The Debian changelog of the package from the newest entry of CHANGELOG.md (Keep a Changelog
# form: "## [version] - YYYY-MM-DD", then "### kind" headings and "- " items), compressed with
# gzip -9n. The package's version has no Debian revision (a native package), so Debian's tools
# look for it as changelog.gz.
file(STRINGS "${CHANGELOG}" lines ENCODING UTF-8)
set(version "")
set(entries "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[([^]]+)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
    if(version)
      break()
    endif()
    set(version "${CMAKE_MATCH_1}")
    set(date "${CMAKE_MATCH_2}")
  elseif(version AND line MATCHES "^- (.*)")
    string(APPEND entries "  * ${CMAKE_MATCH_1}\n")
  elseif(version AND line MATCHES "^  +(.*)")
    string(APPEND entries "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT version OR entries STREQUAL "")
  message(FATAL_ERROR "${CHANGELOG}: no entry '## [version] - YYYY-MM-DD' with items")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${date} 12:00:00"
                OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write the date ${date} of ${CHANGELOG} in the changelog's form")
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
string(REGEX REPLACE "\\.gz$" "" text_file "${OUTPUT}")
file(WRITE "${text_file}"
     "${PACKAGE} (${version}) unstable; urgency=medium\n\n${entries}\n -- ${MAINTAINER}  ${stamp}\n")
execute_process(COMMAND "${GZIP}" -9n -c "${text_file}" OUTPUT_FILE "${OUTPUT}.new"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${text_file} (status ${status})")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
