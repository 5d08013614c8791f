# SPDX-License-Identifier: MIT
# Debian's build flags, every hardening feature on, for the `package`
# preset: the preset names this file as CMAKE_PROJECT_fdpreserve_INCLUDE, so
# it runs right after project(), before any target or subdirectory exists,
# and every target of the build gets the flags. The README's packaging
# command and CI's packaging step are both `cmake --workflow --preset
# package`, so users build the .deb that CI checks with lintian.
#
# The flags are taken from dpkg-buildflags (dpkg-dev) at configure time;
# DEB_CFLAGS_APPEND and its kin in the environment reach them as usual.
find_program(FDPRESERVE_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${FDPRESERVE_DPKG_BUILDFLAGS} --get ${kind}
    # dpkg-buildflags maps the working directory away in file names
    # (-ffile-prefix-map): the source tree, wherever cmake was called.
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE fdpreserve_${kind}
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Normal variables, not the cache: a flag dropped by dpkg-dev drops out of
# the next configure run too.
string(STRIP "${CMAKE_CXX_FLAGS} ${fdpreserve_CPPFLAGS} ${fdpreserve_CXXFLAGS}" CMAKE_CXX_FLAGS)
string(STRIP "${CMAKE_EXE_LINKER_FLAGS} ${fdpreserve_LDFLAGS}" CMAKE_EXE_LINKER_FLAGS)
message(STATUS "Debian build flags: CXXFLAGS ${CMAKE_CXX_FLAGS}")
message(STATUS "Debian build flags: LDFLAGS ${CMAKE_EXE_LINKER_FLAGS}")
