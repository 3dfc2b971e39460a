# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=... -DNAME=... -DDESCRIPTION=... [-DSUBCOMMANDS=ON]
#       [-DSEE_ALSO=x,y] -DOUTPUT=page.1.gz -P ManPage.cmake
#
# Makes the manual page of PROGRAM with help2man from its --help and --version, compressed
# with gzip -9n (as Debian installs manual pages: no name or time stamp inside, so the same
# page gives the same bytes). The program runs with no display and no Qt platform set, as on a
# build machine. With SUBCOMMANDS, a SUBCOMMANDS section holds the --help text of each
# subcommand that PROGRAM --subcommand-names lists, as it prints it.

# No display: the programs must answer --help and --version without one.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})

# Text as roff source: backslashes escaped, and no line that roff would take for a request.
function(roff_text text result)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
set(include_file "${OUTPUT}.h2m")
set(include_text "")

if(SUBCOMMANDS)
  string(APPEND include_text "[SUBCOMMANDS]\n")
  execute_process(COMMAND "${PROGRAM}" --subcommand-names
                  OUTPUT_VARIABLE subcommands RESULT_VARIABLE status)
  string(STRIP "${subcommands}" subcommands)
  if(NOT status EQUAL 0 OR subcommands STREQUAL "")
    message(FATAL_ERROR "${NAME} --subcommand-names ended with ${status} and listed "
                        "'${subcommands}'")
  endif()
  string(REPLACE "\n" ";" subcommands "${subcommands}")
  foreach(subcommand IN LISTS subcommands)
    execute_process(COMMAND "${PROGRAM}" ${subcommand} --help
                    OUTPUT_VARIABLE help RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${NAME} ${subcommand} --help ended with ${status}")
    endif()
    roff_text("${help}" help)
    if(NOT help MATCHES "\n$")
      string(APPEND help "\n")
    endif()
    string(APPEND include_text ".SS ${subcommand}\n.nf\n${help}.fi\n")
  endforeach()
endif()

if(SEE_ALSO)
  string(APPEND include_text "[SEE ALSO]\n")
  string(REPLACE "," ";" see_also "${SEE_ALSO}")
  set(first TRUE)
  foreach(page IN LISTS see_also)
    if(NOT first)
      string(APPEND include_text ",\n")
    endif()
    string(APPEND include_text ".BR ${page} (1)")
    set(first FALSE)
  endforeach()
  string(APPEND include_text "\n")
endif()

file(WRITE "${include_file}" "${include_text}")
string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${DESCRIPTION}" "--include=${include_file}"
          "--output=${page}" "${PROGRAM}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${page}")
  message(FATAL_ERROR "help2man could not make the manual page of ${NAME} (status ${status})")
endif()
execute_process(COMMAND "${GZIP}" -9n -c "${page}" OUTPUT_FILE "${OUTPUT}.new"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.new")
  message(FATAL_ERROR "gzip could not compress ${page} (status ${status})")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
