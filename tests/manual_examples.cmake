# SPDX-License-Identifier: MIT
# Every manual page's EXAMPLES, run as the page shows them: its files
# written, its commands run with the built tools first on PATH, each one's
# output compared with the lines the page prints under it. One test per page.
file(GLOB manual_pages RELATIVE ${PROJECT_SOURCE_DIR}/man CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/man/*.1 ${PROJECT_SOURCE_DIR}/man/*/*.1)
set(manual_tool_path $<TARGET_FILE_DIR:fdpreserve>)
if(TARGET fdpreserve-explain)
  string(APPEND manual_tool_path :$<TARGET_FILE_DIR:fdpreserve-explain>)
endif()
foreach(page IN LISTS manual_pages)
  string(REPLACE "/" "." name ${page})
  add_test(NAME manual_examples.${name}
    COMMAND ${CMAKE_COMMAND}
      -DPAGE=${PROJECT_SOURCE_DIR}/man/${page}
      -DTOOL_PATH=${manual_tool_path}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DVERSION=${PROJECT_VERSION}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/manual_examples/${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_manual_examples.cmake)
endforeach()
