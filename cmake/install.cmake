# SPDX-License-Identifier: MIT
# Install rules and packages.
#
#   cmake --install BUILD --prefix P   P/bin/fdpreserve, the manual pages under
#                                      P/share/man, the README, the licence, the
#                                      changelog and the examples under
#                                      P/share/doc/fdpreserve
#   cmake --workflow --preset package  build/package/fdpreserve_VERSION-REVISION_ARCH.deb
#                                      and the tarball, with Debian's build flags
#   cpack --config BUILD/CPackSourceConfig.cmake
#                                      the source tarball
#
# Debian's rules shape the documentation: manual pages and documents over
# 4 KB are installed gzip-compressed (`gzip -9n`: no name, no time stamp, so
# two builds give the same bytes; man reads them either way), the copyright
# file is machine-readable, and the changelog of a package with a Debian
# revision is changelog.Debian.gz.
#
# To ship another file, call one of the three helpers below:
#   fdpreserve_install_man_page(<page> <section> [LOCALE <ll>])
#   fdpreserve_install_doc(<file> [DESTINATION <dir under the doc dir>])
#   fdpreserve_install_compressed(<file> <destination> [RENAME <name>])

include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The package's version is PROJECT_VERSION-REVISION; packaging/changelog must
# open with an entry for it (checked below).
set(fdpreserve_debian_revision 1)
set(fdpreserve_maintainer "The fdpreserve developers <fdpreserve@example.org>")

find_program(FDPRESERVE_GZIP gzip)

# Three sets of files (install components): what every install holds
# (Unspecified: the programs, pages, catalog, README, examples and the
# copyright file with every licence notice); what only the .deb holds
# (debian: changelog.Debian.gz and lintian's overrides, installed only when
# asked for by name, so `cmake --install` into a user's prefix leaves them
# out); and what only an install outside Debian's packaging holds
# (standalone: LICENSE and the changelog, which Debian keeps in the copyright
# file and changelog.Debian.gz). packaging/cpack_project_config.cmake gives
# each package its sets.
set(fdpreserve_debian_only COMPONENT debian EXCLUDE_FROM_ALL)
set(fdpreserve_standalone_only COMPONENT standalone)

# Installs `source` into `destination`, compressed when gzip was found, as
# `name`.gz (RENAME) or as the source's name with .gz.
function(fdpreserve_install_compressed source destination)
  cmake_parse_arguments(PARSE_ARGV 2 arg "DEBIAN_ONLY" "RENAME" "")
  if(arg_RENAME)
    set(name ${arg_RENAME})
  else()
    get_filename_component(name ${source} NAME)
  endif()
  set(component "")
  if(arg_DEBIAN_ONLY)
    set(component ${fdpreserve_debian_only})
  endif()
  if(NOT FDPRESERVE_GZIP)
    install(FILES ${source} DESTINATION ${destination} RENAME ${name} ${component})
    return()
  endif()
  # Laid out like the install tree, so that two pages of one name do not meet.
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${destination}/${name}.gz)
  get_filename_component(compressed_dir ${compressed} DIRECTORY)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${FDPRESERVE_GZIP} ${source} ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${destination}/${name}"
    VERBATIM)
  install(FILES ${compressed} DESTINATION ${destination} ${component})
  # A target of its own per file, so that a call anywhere, before or after
  # this file's others, gets built by `all`.
  string(MAKE_C_IDENTIFIER "${destination}/${name}" id)
  add_custom_target(fdpreserve_compress_${id} ALL DEPENDS ${compressed})
endfunction()

# A manual page of `section`, English or, with LOCALE, in that locale's
# directory (man -L ll finds it there).
function(fdpreserve_install_man_page page section)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "LOCALE" "")
  set(destination ${CMAKE_INSTALL_MANDIR})
  if(arg_LOCALE)
    string(APPEND destination /${arg_LOCALE})
  endif()
  fdpreserve_install_compressed(${page} ${destination}/man${section})
endfunction()

# A document into the doc directory (or DESTINATION below it): compressed
# when it is over 4 KB, as Debian wants, plain otherwise. The size is taken
# at configure time, and an edit of the file runs configure again.
function(fdpreserve_install_doc file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION" "")
  set(destination ${CMAKE_INSTALL_DOCDIR})
  if(arg_DESTINATION)
    string(APPEND destination /${arg_DESTINATION})
  endif()
  set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(SIZE ${file} size)
  if(size GREATER 4096)
    fdpreserve_install_compressed(${file} ${destination})
  else()
    install(FILES ${file} DESTINATION ${destination})
  endif()
endfunction()

install(TARGETS fdpreserve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages: English, and the Hungarian translation.
fdpreserve_install_man_page(${CMAKE_CURRENT_SOURCE_DIR}/man/fdpreserve.1 1)
fdpreserve_install_man_page(${CMAKE_CURRENT_SOURCE_DIR}/man/hu/fdpreserve.1 1 LOCALE hu)
# fdpreserve-explain's pages (its program and catalog: src/explain/CMakeLists.txt).
fdpreserve_install_man_page(${CMAKE_CURRENT_SOURCE_DIR}/man/fdpreserve-explain.1 1)
fdpreserve_install_man_page(${CMAKE_CURRENT_SOURCE_DIR}/man/hu/fdpreserve-explain.1 1 LOCALE hu)

# The README and the examples, with the list of what each example shows. The
# examples stay uncompressed, so that the tool runs on them where they lie;
# their README is a document like any other (over 4 KB with the outputs of
# fdpreserve-explain, so compressed).
fdpreserve_install_doc(${CMAKE_CURRENT_SOURCE_DIR}/README.md)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.txt")
fdpreserve_install_doc(${CMAKE_CURRENT_SOURCE_DIR}/examples/README.md DESTINATION examples)

# The page's site goes into share/fdpreserve/web, so that the installed
# index.html opens from its folder, without a network. The native build
# cannot make it (emscripten does, in the wasm preset): it takes the built
# folder FDPRESERVE_WEB_SITE names (the package preset names this tree's
# build/wasm/site). A folder without a built site (no emscripten, or the
# wasm preset not built) leaves the site out, and configure says so; a
# folder with only part of one stops it. The files keep their bytes, with
# mode 0644; the copyright file gains the stanza of the site's NOTICE.txt
# for what its module compiles in.
set(FDPRESERVE_WEB_SITE "" CACHE PATH
    "The built site (the wasm preset's build/wasm/site) to install in share/fdpreserve/web; empty: none")
include(${CMAKE_CURRENT_LIST_DIR}/site_files.cmake)
set(fdpreserve_site_stanza "")
set(fdpreserve_site_description "")
if(NOT FDPRESERVE_WEB_SITE STREQUAL "" AND NOT EXISTS ${FDPRESERVE_WEB_SITE}/index.html)
  message(STATUS "The page's site is not built in ${FDPRESERVE_WEB_SITE} (cmake --workflow --preset wasm, "
                 "with emscripten): the packages are built without it")
elseif(NOT FDPRESERVE_WEB_SITE STREQUAL "")
  set(fdpreserve_site_paths ${FDPRESERVE_SITE_FILES})
  list(TRANSFORM fdpreserve_site_paths PREPEND ${FDPRESERVE_WEB_SITE}/)
  foreach(file IN LISTS fdpreserve_site_paths)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${FDPRESERVE_WEB_SITE} holds only part of the site: no ${file} (build the wasm preset again)")
    endif()
  endforeach()
  set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${FDPRESERVE_WEB_SITE}/NOTICE.txt)
  file(READ ${FDPRESERVE_WEB_SITE}/NOTICE.txt fdpreserve_site_notice)
  set(fdpreserve_module_files "Files: fdpreserve.js inline_worker.js\n")
  string(FIND "${fdpreserve_site_notice}" "\n${fdpreserve_module_files}" fdpreserve_stanza_start)
  if(fdpreserve_stanza_start LESS 0)
    message(FATAL_ERROR "${FDPRESERVE_WEB_SITE}/NOTICE.txt has no stanza '${fdpreserve_module_files}'")
  endif()
  math(EXPR fdpreserve_stanza_start "${fdpreserve_stanza_start} + 1")
  string(SUBSTRING "${fdpreserve_site_notice}" ${fdpreserve_stanza_start} -1 fdpreserve_site_stanza)
  string(FIND "${fdpreserve_site_stanza}" "\n\n" fdpreserve_stanza_end)
  string(SUBSTRING "${fdpreserve_site_stanza}" 0 ${fdpreserve_stanza_end} fdpreserve_site_stanza)
  string(REPLACE "${fdpreserve_module_files}"
         "Files: */fdpreserve/web/fdpreserve.js */fdpreserve/web/inline_worker.js\n"
         fdpreserve_site_stanza "${fdpreserve_site_stanza}\n\n")
  install(FILES ${fdpreserve_site_paths} DESTINATION ${CMAKE_INSTALL_DATADIR}/fdpreserve/web
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # The description's last paragraph, after an empty line.
  string(CONCAT fdpreserve_site_description
      "\n\nThe package also holds the page: the same checks and explanations in a web\n"
      "browser (WebAssembly), in /usr/share/fdpreserve/web; open index.html there,\n"
      "without a network or a server.")
  message(STATUS "The page's site from ${FDPRESERVE_WEB_SITE} goes into ${CMAKE_INSTALL_DATADIR}/fdpreserve/web")
endif()

# The copyright file in Debian's machine-readable format: the project's
# licence text taken from LICENSE, so that the two cannot differ, and the
# JSON library that fdpreserve-explain compiles in, with the copyright lines
# of the headers it is built with (cmake/notices.cmake), and with the site,
# what its module compiles in.
include(${CMAKE_CURRENT_LIST_DIR}/notices.cmake)
fdpreserve_project_license(fdpreserve_copyright_holders fdpreserve_license_text)
fdpreserve_json_library(fdpreserve_json_copyright fdpreserve_json_version)
set(fdpreserve_debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
file(CONFIGURE OUTPUT ${fdpreserve_debian_dir}/copyright CONTENT [=[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: fdpreserve
Upstream-Contact: ${fdpreserve_maintainer}

Files: *
Copyright: ${fdpreserve_copyright_holders}
License: Expat

Files: */fdpreserve-explain
Copyright: ${fdpreserve_copyright_holders}
 ${fdpreserve_json_copyright}
License: Expat
Comment: fdpreserve-explain compiles in JSON for Modern C++
 ${fdpreserve_json_version} (nlohmann/json.hpp, a header-only library; Debian's
 nlohmann-json3-dev), whose headers carry these copyright lines, each under
 the MIT licence: the Expat text below.

${fdpreserve_site_stanza}License: Expat
${fdpreserve_license_text}]=])
install(FILES ${fdpreserve_debian_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog is a source file, its dates written by each release, so the
# same version gives the same file on any day; its first entry must be this
# version.
set(fdpreserve_changelog ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fdpreserve_changelog})
file(STRINGS ${fdpreserve_changelog} fdpreserve_changelog_head LIMIT_COUNT 1)
set(fdpreserve_package_version ${PROJECT_VERSION}-${fdpreserve_debian_revision})
if(NOT fdpreserve_changelog_head MATCHES "^fdpreserve \\(${fdpreserve_package_version}\\) ")
  message(FATAL_ERROR "packaging/changelog opens with '${fdpreserve_changelog_head}', "
                      "not with an entry for ${fdpreserve_package_version}: add one")
endif()
fdpreserve_install_compressed(${fdpreserve_changelog} ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian DEBIAN_ONLY)
# Outside the .deb: the licence as LICENSE and the changelog under its own
# name.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${fdpreserve_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR}
  ${fdpreserve_standalone_only})

# The changelog's date stands for every time stamp in the packages as well
# (SOURCE_DATE_EPOCH, which cpack honours, unless the environment sets it):
# the same version then builds the same .deb, byte for byte. Read with
# dpkg-parsechangelog, so only where dpkg-dev is installed, as packaging
# needs anyway. packaging/cpack_project_config.cmake sets it for cpack, and
# takes the source package's file list from git.
find_program(FDPRESERVE_DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(FDPRESERVE_DPKG_PARSECHANGELOG)
  execute_process(
    COMMAND ${FDPRESERVE_DPKG_PARSECHANGELOG} -l ${fdpreserve_changelog} -S Timestamp
    OUTPUT_VARIABLE CPACK_FDPRESERVE_RELEASE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_FDPRESERVE_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_FDPRESERVE_BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack_project_config.cmake)
# Each package written is packed again in a fixed order, with fixed modes
# and times (packaging/normalize_package.sh): cpack takes the folders' order
# and sizes from the filesystem and the modes from the umask.
if(FDPRESERVE_DPKG_PARSECHANGELOG)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack_post_build.cmake)
endif()

# What lintian is told to accept, each line with its reason in the file.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME fdpreserve ${fdpreserve_debian_only})

# Packages.
set(CPACK_PACKAGE_NAME fdpreserve)
set(CPACK_PACKAGE_VENDOR "The fdpreserve developers")
set(CPACK_PACKAGE_CONTACT "${fdpreserve_maintainer}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test whether a decomposition preserves functional dependencies")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Values reach CPackConfig.cmake as they are here (the ignore patterns'
# backslashes too).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB TGZ)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${fdpreserve_debian_revision})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${fdpreserve_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
fdpreserve reads a decomposition of a relation schema (one schema per line)
and a set of functional dependencies (one LEFT->RIGHT per line) from a text
file. It copies every line to an output file and appends one line, in
ISO 8859-2, that says whether the decomposition is dependency-preserving:
whether every dependency follows from those that hold within the single
schemas.

fdpreserve-explain reads the same files and says, for every dependency,
why it is kept or lost (the steps that reach its right side, or what is
missing), as text or JSON, and warns about input that reads differently
than it looks. Its messages are in English or, from the Hungarian message
catalog it comes with, in Hungarian.]=])
string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "${fdpreserve_site_description}")

# The source tarball: the files git tracks (packaging/cpack_project_config.cmake
# adds every untracked path to these patterns when cpack runs). These fixed
# patterns alone serve a tree without git: no build trees, git's files or
# npm's modules. CPack matches them against absolute paths, so the paths are
# anchored at the source directory (a source tree under some /build/
# directory still packages).
function(fdpreserve_regex_escape text out)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escaped "${text}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()
fdpreserve_regex_escape("${CMAKE_CURRENT_SOURCE_DIR}" fdpreserve_source_regex)
fdpreserve_regex_escape("${CMAKE_CURRENT_BINARY_DIR}" fdpreserve_binary_regex)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES
  "^${fdpreserve_source_regex}/build/"
  "^${fdpreserve_source_regex}/\\.git$"  # a worktree's .git is a file
  "^${fdpreserve_source_regex}/\\.git/"
  "^${fdpreserve_source_regex}/\\.cache/"
  "^${fdpreserve_source_regex}/compile_commands\\.json$"
  "/node_modules/"
  "\\.swp$"
  "~$")
if(NOT CMAKE_CURRENT_BINARY_DIR STREQUAL CMAKE_CURRENT_SOURCE_DIR)
  # A build tree elsewhere in the source tree (cmake -B out).
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${fdpreserve_binary_regex}/")
endif()

include(CPack)
