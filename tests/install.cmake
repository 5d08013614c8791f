# SPDX-License-Identifier: MIT
# `cmake --install` into a scratch prefix gives working commands with their
# pages, catalog, README and examples.
add_test(NAME install_into_prefix
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-prefix
    -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_install.cmake)
