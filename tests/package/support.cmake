# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers of the package tests (cmake -P scripts): each failed check is reported and counted, and
# finish() ends the script with a failure when any check failed.
set_property(GLOBAL PROPERTY TRAVEK5_FAILED_CHECKS 0)

function(fail message)
  message(SEND_ERROR "${message}")
  get_property(failed GLOBAL PROPERTY TRAVEK5_FAILED_CHECKS)
  math(EXPR failed "${failed} + 1")
  set_property(GLOBAL PROPERTY TRAVEK5_FAILED_CHECKS ${failed})
endfunction()

# run(EXIT code [DIR folder] [NO_DISPLAY] [OUT var] [ERR var] COMMAND program args...): runs the
# command and checks its exit status. NO_DISPLAY runs it with no display and no Qt platform.
macro(run)
  cmake_parse_arguments(R "NO_DISPLAY" "EXIT;DIR;OUT;ERR" "COMMAND" ${ARGN})
  set(r_prefix)
  if(R_NO_DISPLAY)
    set(r_prefix ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                 --unset=QT_QPA_PLATFORM)
  endif()
  if(NOT R_DIR)
    set(R_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  execute_process(COMMAND ${r_prefix} ${R_COMMAND} WORKING_DIRECTORY "${R_DIR}"
                  RESULT_VARIABLE r_status OUTPUT_VARIABLE r_out ERROR_VARIABLE r_err)
  if(R_OUT)
    set(${R_OUT} "${r_out}")
  endif()
  if(R_ERR)
    set(${R_ERR} "${r_err}")
  endif()
  if(NOT "${r_status}" STREQUAL "${R_EXIT}")
    string(REPLACE ";" " " r_shown "${R_COMMAND}")
    fail("'${r_shown}' ended with ${r_status}, expected ${R_EXIT}\nstdout:\n${r_out}\nstderr:\n${r_err}")
  endif()
endmacro()

# expect_match(text regex what): the text matches the regular expression.
function(expect_match text regex what)
  if(NOT text MATCHES "${regex}")
    fail("${what}: expected to match '${regex}', got:\n${text}")
  endif()
endfunction()

function(expect_file path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    fail("expected the file ${path}")
  endif()
endfunction()

function(expect_same_file a b what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${b}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    fail("${what}: ${a} differs from ${b}")
  endif()
endfunction()

# read_man_page(page.1.gz var): the roff text of a compressed manual page.
function(read_man_page path var)
  execute_process(COMMAND gzip -dc "${path}" OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("cannot uncompress ${path} (gzip -dc ended with ${status})")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Removes the test's folder when every check passed (it stays for a look otherwise), and ends
# the script with a failure when any check failed.
function(finish work)
  get_property(failed GLOBAL PROPERTY TRAVEK5_FAILED_CHECKS)
  if(failed GREATER 0)
    message(FATAL_ERROR "${failed} check(s) failed; see ${work}")
  endif()
  if(work)
    file(REMOVE_RECURSE "${work}")
  endif()
endfunction()
