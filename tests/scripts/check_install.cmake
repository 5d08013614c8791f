# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and runs the installed commands:
# the install rules must put both programs, their manual pages in both
# languages, the Hungarian catalog, the README and every example where
# users and gettext look for them; fdpreserve must work, and
# fdpreserve-explain must find its catalog under that prefix (not the
# configured one).
#
#   cmake -DBUILD_DIR=<build dir> -DSOURCE_DIR=<source dir> -DPREFIX=<scratch prefix> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/expected_output.cmake)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()

set(failures "")
set(doc "${PREFIX}/share/doc/fdpreserve")
file(GLOB examples RELATIVE "${SOURCE_DIR}/examples" "${SOURCE_DIR}/examples/*.txt")
# A user's prefix gets the licence as LICENSE, the notices and the changelog,
# and nothing that only the .deb needs (lintian's overrides,
# changelog.Debian.gz).
set(expected_files bin/fdpreserve bin/fdpreserve-explain share/locale/hu/LC_MESSAGES/fdpreserve-explain.mo
                   share/doc/fdpreserve/LICENSE share/doc/fdpreserve/copyright
                   share/doc/fdpreserve/changelog)
foreach(debian_only share/lintian share/doc/fdpreserve/changelog.Debian.gz)
  if(EXISTS "${PREFIX}/${debian_only}")
    string(APPEND failures "installed into a user's prefix, though only the .deb needs it: ${debian_only}\n")
  endif()
endforeach()
foreach(example IN LISTS examples)
  list(APPEND expected_files "share/doc/fdpreserve/examples/${example}")
endforeach()
foreach(file IN LISTS expected_files)
  if(NOT EXISTS "${PREFIX}/${file}")
    string(APPEND failures "not installed: ${file}\n")
  endif()
endforeach()
# The pages, and the READMEs when over 4 KB, are compressed when gzip was
# found at configure time.
foreach(page share/man/man1/fdpreserve.1 share/man/hu/man1/fdpreserve.1 share/man/man1/fdpreserve-explain.1
             share/man/hu/man1/fdpreserve-explain.1 share/doc/fdpreserve/README.md
             share/doc/fdpreserve/examples/README.md)
  if(NOT EXISTS "${PREFIX}/${page}.gz" AND NOT EXISTS "${PREFIX}/${page}")
    string(APPEND failures "not installed: ${page}(.gz)\n")
  endif()
endforeach()

set(tool "${PREFIX}/bin/fdpreserve")
if(EXISTS "${tool}")
  # A decomposition that is preserving, from the installed examples.
  execute_process(
    COMMAND "${tool}" "${doc}/examples/overview.txt" "${PREFIX}/overview.out"
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  fdpreserve_expected_output("${SOURCE_DIR}/examples/overview.txt" "preserving" expected)
  set(actual "")
  if(EXISTS "${PREFIX}/overview.out")
    file(READ "${PREFIX}/overview.out" actual HEX)
  endif()
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT actual STREQUAL expected)
    string(APPEND failures "installed tool on overview.txt: exit status ${status}, standard error '${errors}'\n"
                           "  expected ${expected}\n  written  ${actual}\n")
  endif()

  # Without file names: the usage line, naming the program as it was called.
  execute_process(COMMAND "${tool}" RESULT_VARIABLE status OUTPUT_VARIABLE usage)
  if(NOT status EQUAL 1 OR NOT usage STREQUAL "Helyes hasznalat : ${tool} input_file output_file \n")
    string(APPEND failures "installed tool without arguments: exit status ${status}, output '${usage}'\n")
  endif()
endif()

set(tool "${PREFIX}/bin/fdpreserve-explain")
if(EXISTS "${tool}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C "${tool}" street_city_zip.txt
                  WORKING_DIRECTORY "${SOURCE_DIR}/examples" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT out MATCHES "street_city_zip.txt: not dependency-preserving: 1 of 2 dependencies lost\n$")
    string(APPEND failures "installed command in English: status ${status}, output '${out}' '${err}'\n")
  endif()
  # The Hungarian row needs the locale; without it gettext keeps English.
  execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET)
  if(locales MATCHES "hu_HU\\.(UTF-8|utf8)")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=hu_HU.UTF-8 "${tool}" street_city_zip.txt
                    WORKING_DIRECTORY "${SOURCE_DIR}/examples" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 1 OR NOT out MATCHES "street_city_zip.txt: nem függőségőrző: 2 függőségből 1 elvész\n$")
      string(APPEND failures "installed command in Hungarian: status ${status}, output '${out}' '${err}'\n")
    endif()
  else()
    message(STATUS "skipped the Hungarian row: hu_HU.UTF-8 is not generated (.ci/steps/25-locale.sh)")
  endif()
endif()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
