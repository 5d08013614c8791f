# SPDX-License-Identifier: MIT
# Runs every entry of a manual page's EXAMPLES section as the page shows it,
# so that the page cannot promise what the tool does not do:
#
#   - a display block (.EX ... .EE) after a comment `.\" test-file NAME` is
#     written into the scratch directory as NAME, each line ending in a line
#     feed; `.\" test-file NAME TREE_FILE` also requires it to be the same
#     bytes as TREE_FILE of the source tree (an example the documentation
#     ships);
#   - a block whose lines start with "$ " is a shell session: each command
#     runs with sh in the scratch directory, the built tools first on PATH,
#     and must exit with 0, write nothing on standard error and print exactly
#     the lines under it, up to the next "$ " line;
#   - any other block in EXAMPLES fails the test: an example nobody runs is
#     one that can go wrong unseen.
# It also checks that the .TH footer names the project's version.
#
#   cmake -DPAGE=<page> -DTOOL_PATH=<dir[:dir...]> -DSOURCE_DIR=<source dir>
#         -DVERSION=<version> -DWORK=<scratch dir> -P check_manual_examples.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# CMake lists split at ";" and treat "[" "]" specially, and a page's lines
# hold all three: they are swapped for control bytes while the text is a
# list of lines, and swapped back in each line taken from it.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(ASCII 4 backslash)
file(READ "${PAGE}" text)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REGEX REPLACE "\n$" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(failures "")

# roff's escapes in the examples, turned into the text they print. An escape
# not listed here fails the test rather than pass through unread.
function(unescape roff line_number out)
  string(REPLACE "${semicolon}" ";" text "${roff}")
  string(REPLACE "${open_bracket}" "[" text "${text}")
  string(REPLACE "${close_bracket}" "]" text "${text}")
  string(REPLACE "\\-" "-" text "${text}")
  string(REPLACE "\\&" "" text "${text}")
  string(REPLACE "\\ " " " text "${text}")
  string(REPLACE "\\[:u]" "ü" text "${text}")
  string(REPLACE "\\['e]" "é" text "${text}")
  string(REPLACE "\\[u0151]" "ő" text "${text}")
  # Last, and held aside until the check: its backslash starts no escape.
  string(REPLACE "\\e" "${backslash}" text "${text}")
  if(text MATCHES "\\\\")
    set(failures "${failures}line ${line_number}: an escape the test does not know: ${text}\n" PARENT_SCOPE)
  endif()
  string(REPLACE "${backslash}" "\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Runs one command of a session and compares what it printed.
function(run_command command expected line_number)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "PATH=${TOOL_PATH}:$ENV{PATH}" sh -c "${command}"
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL expected)
    string(APPEND failures "line ${line_number}: $ ${command}\n  exit status ${status}, standard error '${errors}'\n"
                          "  expected:\n${expected}  printed:\n${output}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

set(section "")
set(in_block FALSE)
set(pending_file "")
set(commands 0)
set(files 0)
set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^\\.TH ")
    string(REPLACE "${semicolon}" ";" th "${line}")
    string(FIND "${th}" "\"fdpreserve ${VERSION}\"" at)
    if(at EQUAL -1)
      string(APPEND failures "line ${line_number}: the .TH footer does not name fdpreserve ${VERSION}: ${th}\n")
    endif()
  endif()
  if(line MATCHES "^\\.SH +\"?([^\"]*)\"?$")
    set(section "${CMAKE_MATCH_1}")
    continue()
  endif()
  # The Hungarian page calls the section PÉLDÁK.
  if(NOT section MATCHES "^(EXAMPLES|PÉLDÁK)$")
    continue()
  endif()

  if(NOT in_block)
    if(line MATCHES "^\\.\\\\\" test-file ([^ ]+)( ([^ ]+))?$")
      set(pending_file "${CMAKE_MATCH_1}")
      set(pending_tree_file "${CMAKE_MATCH_3}")
    elseif(line STREQUAL ".EX")
      set(in_block TRUE)
      set(block_start ${line_number})
      set(block "")
      set(block_lines "")
    endif()
    continue()
  endif()
  if(NOT line STREQUAL ".EE")
    # Each line with its number, "|" between, for the error messages.
    list(APPEND block_lines "${line_number}|${line}")
    continue()
  endif()
  set(in_block FALSE)

  if(NOT pending_file STREQUAL "")
    # A file of the example.
    set(content "")
    foreach(entry IN LISTS block_lines)
      string(REGEX MATCH "^([0-9]+)\\|(.*)$" _ "${entry}")
      unescape("${CMAKE_MATCH_2}" ${CMAKE_MATCH_1} text)
      string(APPEND content "${text}\n")
    endforeach()
    file(WRITE "${WORK}/${pending_file}" "${content}")
    if(NOT pending_tree_file STREQUAL "")
      file(READ "${SOURCE_DIR}/${pending_tree_file}" shipped)
      if(NOT shipped STREQUAL content)
        string(APPEND failures "line ${block_start}: ${pending_file} is not ${pending_tree_file}\n")
      endif()
    endif()
    math(EXPR files "${files} + 1")
    set(pending_file "")
    continue()
  endif()

  # A session: commands and the lines each prints.
  set(command "")
  foreach(entry IN LISTS block_lines)
    string(REGEX MATCH "^([0-9]+)\\|(.*)$" _ "${entry}")
    set(number ${CMAKE_MATCH_1})
    unescape("${CMAKE_MATCH_2}" ${number} text)
    if(text MATCHES "^\\$ (.*)$")
      if(NOT command STREQUAL "")
        run_command("${command}" "${expected}" ${command_line})
      endif()
      set(command "${CMAKE_MATCH_1}")
      set(command_line ${number})
      set(expected "")
      math(EXPR commands "${commands} + 1")
    elseif(command STREQUAL "")
      string(APPEND failures "line ${block_start}: an example that is neither a test-file nor a \"$ \" session\n")
      break()
    else()
      string(APPEND expected "${text}\n")
    endif()
  endforeach()
  if(NOT command STREQUAL "")
    run_command("${command}" "${expected}" ${command_line})
  endif()
endforeach()

if(commands EQUAL 0)
  string(APPEND failures "no command found in the EXAMPLES section of ${PAGE}\n")
endif()
if(NOT failures STREQUAL "")
  # Printed as it is (FATAL_ERROR would reflow the expected lines).
  message("${failures}")
  message(FATAL_ERROR "${PAGE}: the EXAMPLES above do not do what the page shows")
endif()
message(STATUS "${PAGE}: ${files} example files, ${commands} commands, each printing what the page shows")
