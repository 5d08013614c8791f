# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and runs the installed
# fdpreserve-explain: the program, both pages and the Hungarian catalog must
# be where users and gettext look, and the installed program must find its
# catalog under that prefix (not the configured one).
#
#   cmake -DBUILD_DIR=<build dir> -DEXAMPLES=<examples dir> -DPREFIX=<scratch prefix> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()
set(failures "")
foreach(file bin/fdpreserve-explain share/locale/hu/LC_MESSAGES/fdpreserve-explain.mo)
  if(NOT EXISTS "${PREFIX}/${file}")
    string(APPEND failures "not installed: ${file}\n")
  endif()
endforeach()
foreach(page share/man/man1/fdpreserve-explain.1 share/man/hu/man1/fdpreserve-explain.1)
  if(NOT EXISTS "${PREFIX}/${page}.gz" AND NOT EXISTS "${PREFIX}/${page}")
    string(APPEND failures "not installed: ${page}(.gz)\n")
  endif()
endforeach()
set(tool "${PREFIX}/bin/fdpreserve-explain")
if(EXISTS "${tool}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C "${tool}" street_city_zip.txt
                  WORKING_DIRECTORY "${EXAMPLES}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT out MATCHES "street_city_zip.txt: not dependency-preserving: 1 of 2 dependencies lost\n$")
    string(APPEND failures "installed command in English: status ${status}, output '${out}' '${err}'\n")
  endif()
  # The Hungarian row needs the locale; without it gettext keeps English.
  execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET)
  if(locales MATCHES "hu_HU\\.(UTF-8|utf8)")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=hu_HU.UTF-8 "${tool}" street_city_zip.txt
                    WORKING_DIRECTORY "${EXAMPLES}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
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
