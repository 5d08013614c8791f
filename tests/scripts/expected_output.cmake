# SPDX-License-Identifier: MIT
# fdpreserve_expected_output(<input file> <verdict> <out variable>)
#
# Sets <out variable> to the hex bytes (lower case) that fdpreserve writes
# for an input whose every line it reads (both sections end with their empty
# line, and nothing follows): each line followed by a line feed, without the
# carriage return that a CR LF line end or a last byte CR brings, then the
# verdict, "preserving" or "not preserving", in ISO 8859-2.
function(fdpreserve_expected_output input verdict out)
  file(READ "${input}" hex HEX)
  string(REGEX MATCHALL ".." bytes "${hex}")
  set(expected "")
  set(held_cr FALSE)  # a CR waits until the next byte tells whether it ends a line
  foreach(byte IN LISTS bytes)
    if(held_cr AND NOT byte STREQUAL "0a")
      string(APPEND expected "0d")
    endif()
    set(held_cr FALSE)
    if(byte STREQUAL "0d")
      set(held_cr TRUE)
    else()
      string(APPEND expected "${byte}")
    endif()
  endforeach()
  if(NOT expected MATCHES "0a$" AND NOT expected STREQUAL "")
    string(APPEND expected "0a")  # a last line without a line feed gets one
  endif()
  # "függőségőrző" and "nem függőségőrző", each with its line feed.
  set(word "66fc6767f573e967f5727af50a")
  if(verdict STREQUAL "preserving")
    string(APPEND expected "${word}")
  elseif(verdict STREQUAL "not preserving")
    string(APPEND expected "6e656d20${word}")
  else()
    message(FATAL_ERROR "unknown verdict '${verdict}'")
  endif()
  set(${out} "${expected}" PARENT_SCOPE)
endfunction()
