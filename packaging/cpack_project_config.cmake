# SPDX-License-Identifier: MIT
# Read by cpack once for each package it makes (CPACK_PROJECT_CONFIG_FILE),
# with CPACK_GENERATOR set to that package's generator. cmake/install.cmake
# hands over the values it needs as CPACK_FDPRESERVE_* variables.

# Every time stamp in the packages is the date of packaging/changelog's
# first entry, unless the environment names one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND DEFINED CPACK_FDPRESERVE_RELEASE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_FDPRESERVE_RELEASE_EPOCH})
endif()

if(CPACK_INSTALLED_DIRECTORIES)
  # The source package: exactly the files git tracks. Whatever git lists as
  # untracked now (ignored or not: web/node_modules, build trees, a file
  # not yet added) is left out, each path anchored at the source directory;
  # a whole untracked directory is one entry. Without git (a tree unpacked
  # from this tarball), the fixed patterns of install.cmake serve alone.
  find_program(fdpreserve_git git)
  set(fdpreserve_untracked "")
  set(fdpreserve_git_status 1)
  if(fdpreserve_git)
    # Only a tree that is a checkout's top: a copy inside another checkout
    # (CI's build/reproducible) is not that checkout's tracked files.
    execute_process(
      COMMAND ${fdpreserve_git} -C ${CPACK_FDPRESERVE_SOURCE_DIR} rev-parse --show-toplevel
      RESULT_VARIABLE fdpreserve_git_status
      OUTPUT_VARIABLE fdpreserve_git_top
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
    if(fdpreserve_git_status EQUAL 0 AND NOT fdpreserve_git_top STREQUAL CPACK_FDPRESERVE_SOURCE_DIR)
      set(fdpreserve_git_status 1)
    endif()
  endif()
  if(fdpreserve_git_status EQUAL 0)
    execute_process(
      COMMAND ${fdpreserve_git} -c core.quotePath=false -C ${CPACK_FDPRESERVE_SOURCE_DIR} ls-files --others --directory
      RESULT_VARIABLE fdpreserve_git_status
      OUTPUT_VARIABLE fdpreserve_untracked
      ERROR_QUIET)
  endif()
  if(fdpreserve_git_status EQUAL 0)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" fdpreserve_source_regex "${CPACK_FDPRESERVE_SOURCE_DIR}")
    string(REPLACE "\n" ";" fdpreserve_untracked "${fdpreserve_untracked}")
    foreach(path IN LISTS fdpreserve_untracked)
      if(path STREQUAL "")
        continue()
      endif()
      if(path MATCHES "^\"")
        # git quotes a name with control characters: no pattern could be
        # sure to match it, so the package would not be the tracked files.
        message(FATAL_ERROR "untracked ${path} in the source tree: remove it or make the source package elsewhere")
      endif()
      string(REGEX REPLACE "/$" "" path "${path}")
      string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" path_regex "${path}")
      list(APPEND CPACK_IGNORE_FILES "^${fdpreserve_source_regex}/${path_regex}(/|$)")
    endforeach()
  endif()
endif()

# Each package's install components (cmake/install.cmake): the .deb the
# common files and Debian's own, the -Linux tarball the common files and
# LICENSE with the changelog, as `cmake --install` into a prefix gives.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS
    ${CPACK_FDPRESERVE_BINARY_DIR} fdpreserve Unspecified /
    ${CPACK_FDPRESERVE_BINARY_DIR} fdpreserve debian /)
elseif(CPACK_GENERATOR STREQUAL "TGZ" AND NOT CPACK_INSTALLED_DIRECTORIES)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    ${CPACK_FDPRESERVE_BINARY_DIR} fdpreserve Unspecified /
    ${CPACK_FDPRESERVE_BINARY_DIR} fdpreserve standalone /)
endif()
