# SPDX-License-Identifier: MIT
# Runs the tool on every example and checks its output against the verdict
# that examples/README.md gives for it, so the documentation cannot drift
# from the tool. Every example file must have a row in the table, and every
# row a file.
#
#   cmake -DTOOL=<fdpreserve> -DEXAMPLES=<examples dir> -DWORK=<scratch dir> -P check_examples.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/expected_output.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Rows look like: | `name.txt` | what it shows | `függőségőrző` |
file(STRINGS "${EXAMPLES}/README.md" rows ENCODING UTF-8 REGEX "^\\| `[^`]+` \\|")
set(listed "")
set(failures "")
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^\\| `([^`]+)` \\|.*\\| `(nem )?függőségőrző` \\|$")
    string(APPEND failures "README row without a verdict: ${row}\n")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_2)
    set(verdict "not preserving")
  else()
    set(verdict "preserving")
  endif()
  list(APPEND listed "${name}")
  if(NOT EXISTS "${EXAMPLES}/${name}")
    string(APPEND failures "${name}: in the README, but no such file\n")
    continue()
  endif()

  execute_process(
    COMMAND "${TOOL}" "${EXAMPLES}/${name}" "${WORK}/${name}.out"
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    string(APPEND failures "${name}: exit status ${status}, standard error '${errors}'\n")
    continue()
  endif()
  fdpreserve_expected_output("${EXAMPLES}/${name}" "${verdict}" expected)
  file(READ "${WORK}/${name}.out" actual HEX)
  if(NOT actual STREQUAL expected)
    string(APPEND failures "${name}: expected the echo and '${verdict}'\n  expected ${expected}\n  written  ${actual}\n")
  endif()
endforeach()

file(GLOB present RELATIVE "${EXAMPLES}" "${EXAMPLES}/*.txt")
foreach(name IN LISTS present)
  if(NOT name IN_LIST listed)
    string(APPEND failures "${name}: no row in examples/README.md\n")
  endif()
endforeach()
if(listed STREQUAL "")
  string(APPEND failures "examples/README.md lists no example\n")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
