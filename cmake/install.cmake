# Install rules and packages.
#
#   cmake --install BUILD --prefix P   P/bin/fdpreserve, the manual pages under
#                                      P/share/man, README and examples under
#                                      P/share/doc/fdpreserve
#   cpack -G DEB / cpack -G TGZ        (in BUILD) a Debian package or a tarball
#
# The manual pages are shipped gzip-compressed (`gzip -9n`: no name, no time
# stamp, so two builds give the same bytes), as Debian wants them; man reads
# them either way.

include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS fdpreserve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(FDPRESERVE_GZIP gzip)

# Installs `source` into `destination`, compressed when gzip was found.
function(fdpreserve_install_compressed source destination)
  if(NOT FDPRESERVE_GZIP)
    install(FILES ${source} DESTINATION ${destination})
    return()
  endif()
  # Laid out like the install tree, so that two pages of one name do not meet.
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${destination}/${name}.gz)
  get_filename_component(compressed_dir ${compressed} DIRECTORY)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${FDPRESERVE_GZIP} ${source} ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${destination}/${name}"
    VERBATIM)
  install(FILES ${compressed} DESTINATION ${destination})
  set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY fdpreserve_compressed_files ${compressed})
endfunction()

# Manual pages: English, and the Hungarian translation in its locale directory.
fdpreserve_install_compressed(${CMAKE_CURRENT_SOURCE_DIR}/man/fdpreserve.1 ${CMAKE_INSTALL_MANDIR}/man1)
fdpreserve_install_compressed(${CMAKE_CURRENT_SOURCE_DIR}/man/hu/fdpreserve.1 ${CMAKE_INSTALL_MANDIR}/hu/man1)
# fdpreserve-explain's pages (its program and catalog: src/explain/CMakeLists.txt).
fdpreserve_install_compressed(${CMAKE_CURRENT_SOURCE_DIR}/man/fdpreserve-explain.1 ${CMAKE_INSTALL_MANDIR}/man1)
fdpreserve_install_compressed(${CMAKE_CURRENT_SOURCE_DIR}/man/hu/fdpreserve-explain.1 ${CMAKE_INSTALL_MANDIR}/hu/man1)

# The README and the examples, with the list of what each example shows.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.txt" PATTERN "README.md")

# What every Debian package carries in its documentation directory: the
# copyright notice and a changelog in Debian's format (compressed, like the
# manual pages). Written here, so that they follow the project's version.
set(fdpreserve_maintainer "fdpreserve developers <fdpreserve@example.org>")
set(fdpreserve_debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
file(CONFIGURE OUTPUT ${fdpreserve_debian_dir}/copyright CONTENT [=[
fdpreserve: tests whether a decomposition of a relation schema preserves
a set of functional dependencies.

Copyright 2026 the fdpreserve developers

No licence has been granted for this software yet: all rights are reserved
by the copyright holders.
]=])
# The entry's date is the day of the configure run (or SOURCE_DATE_EPOCH's,
# which string(TIMESTAMP) honours); file(CONFIGURE) rewrites the file only
# when that changes, so a rebuild on the same day compresses nothing anew.
string(TIMESTAMP fdpreserve_changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
file(CONFIGURE OUTPUT ${fdpreserve_debian_dir}/changelog CONTENT [=[
fdpreserve (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${fdpreserve_maintainer}  ${fdpreserve_changelog_date}
]=])
install(FILES ${fdpreserve_debian_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
fdpreserve_install_compressed(${fdpreserve_debian_dir}/changelog ${CMAKE_INSTALL_DOCDIR})

get_property(fdpreserve_compressed DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY fdpreserve_compressed_files)
if(fdpreserve_compressed)
  add_custom_target(fdpreserve_compressed_docs ALL DEPENDS ${fdpreserve_compressed})
endif()

# Packages.
set(CPACK_PACKAGE_NAME fdpreserve)
set(CPACK_PACKAGE_VENDOR "fdpreserve developers")
set(CPACK_PACKAGE_CONTACT "${fdpreserve_maintainer}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test whether a decomposition preserves functional dependencies")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${fdpreserve_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
fdpreserve reads a decomposition of a relation schema (one schema per line)
and a set of functional dependencies (one LEFT->RIGHT per line) from a text
file. It copies every line to an output file and appends one line, in
ISO 8859-2, that says whether the decomposition is dependency-preserving:
whether every dependency follows from those that hold within the single
schemas.]=])

include(CPack)
