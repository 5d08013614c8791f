# SPDX-License-Identifier: MIT
# The licence notices of what the programs and the page are made of, for the
# package's copyright file (cmake/install.cmake) and the page's NOTICE.txt
# (web/CMakeLists.txt), both in Debian's machine-readable format (DEP-5):
#
#   fdpreserve_project_license(<holders var> <text var>)
#       the "Copyright (c)" holders of LICENSE and its licence text, indented
#       as a DEP-5 License paragraph (LICENSE is the Expat text, which SPDX
#       calls MIT and Debian calls Expat)
#   fdpreserve_json_library(<copyright var> <version var>)
#       the copyright lines of the JSON library's headers (nlohmann/json.hpp
#       and the headers it includes, each under MIT), as a DEP-5 Copyright
#       field's continuation, and its version; the headers are those this
#       build compiles in, so the notice follows the library installed.

function(fdpreserve_project_license holders_var text_var)
  set(license ${PROJECT_SOURCE_DIR}/LICENSE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  file(STRINGS ${license} lines)
  set(holders "")
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
      set(holders "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Permission is hereby granted" OR NOT text STREQUAL "")
      # DEP-5: the text indented by one space, an empty line written as " .".
      if(line STREQUAL "")
        string(APPEND text " .\n")
      else()
        string(APPEND text " ${line}\n")
      endif()
    endif()
  endforeach()
  if(holders STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "LICENSE: no \"Copyright (c)\" line or no \"Permission is hereby granted\" text")
  endif()
  set(${holders_var} "${holders}" PARENT_SCOPE)
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(fdpreserve_json_library copyright_var version_var)
  # The build machine's header, as src/report/CMakeLists.txt finds it for
  # a cross build too.
  find_path(FDPRESERVE_JSON_NOTICE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(root ${FDPRESERVE_JSON_NOTICE_DIR}/nlohmann)
  file(GLOB_RECURSE headers ${root}/*.hpp)
  list(SORT headers)
  set(holders "")
  foreach(header IN LISTS headers)
    file(STRINGS ${header} found ENCODING UTF-8 REGEX "SPDX-(FileCopyrightText|License-Identifier): ")
    foreach(line IN LISTS found)
      if(line MATCHES "SPDX-License-Identifier: (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "MIT")
        message(FATAL_ERROR "${header}: licence ${CMAKE_MATCH_1}, not MIT: name it in cmake/notices.cmake")
      elseif(line MATCHES "SPDX-FileCopyrightText: (.+)$")
        list(APPEND holders "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES holders)
  if(holders STREQUAL "")
    message(FATAL_ERROR "${root}: no copyright lines in the JSON library's headers")
  endif()
  set(version "")
  foreach(part MAJOR MINOR PATCH)
    file(STRINGS ${root}/detail/abi_macros.hpp line REGEX "#define NLOHMANN_JSON_VERSION_${part} [0-9]+")
    if(line MATCHES "VERSION_${part} ([0-9]+)")
      list(APPEND version ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN version "." version)
  list(JOIN holders "\n " copyright)
  set(${copyright_var} "${copyright}" PARENT_SCOPE)
  set(${version_var} "${version}" PARENT_SCOPE)
endfunction()
