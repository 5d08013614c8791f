# SPDX-License-Identifier: MIT
# Run by cpack after it wrote each package (CPACK_POST_BUILD_SCRIPTS): packs
# it again with normalize_package.sh, so that two builds give the same bytes
# on any filesystem, under any umask and in any folder.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  message(FATAL_ERROR "no SOURCE_DATE_EPOCH for the packages' times (dpkg-parsechangelog not found at configure time?)")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/normalize_package.sh ${package} ${epoch}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "normalize_package.sh ${package} failed (${status})")
  endif()
endforeach()
