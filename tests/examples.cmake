# SPDX-License-Identifier: MIT
# Every example in examples/ gives the verdict that examples/README.md states.
add_test(NAME examples_match_their_readme
  COMMAND ${CMAKE_COMMAND}
    -DTOOL=$<TARGET_FILE:fdpreserve>
    -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/examples
    -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_examples.cmake)
