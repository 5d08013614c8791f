# SPDX-License-Identifier: MIT
# The tool under valgrind's memcheck, on every fixture and on each failure
# path: no invalid access, no use of uninitialised bytes, no leak. Label
# memcheck (ctest -L memcheck). Not under the sanitizers, which valgrind
# cannot run with.
find_program(FDPRESERVE_VALGRIND valgrind)
if(NOT FDPRESERVE_VALGRIND OR FDPRESERVE_SANITIZE)
  return()
endif()

set(memcheck_dir ${CMAKE_CURRENT_BINARY_DIR}/memcheck)
file(MAKE_DIRECTORY ${memcheck_dir})

# Runs the tool with ARGS under memcheck and passes when valgrind found
# nothing and the tool exited with EXIT_CODE (valgrind's own error code, 99,
# is one the tool never uses).
function(fdpreserve_memcheck_test name exit_code)
  add_test(NAME memcheck.${name}
    COMMAND sh -c "\"$0\" --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=all \"$@\"; test $? -eq ${exit_code}"
            ${FDPRESERVE_VALGRIND} $<TARGET_FILE:fdpreserve> ${ARGN})
  set_tests_properties(memcheck.${name} PROPERTIES LABELS memcheck)
endfunction()

file(GLOB memcheck_inputs ${CMAKE_CURRENT_SOURCE_DIR}/data/*.in)
foreach(input ${memcheck_inputs})
  get_filename_component(stem ${input} NAME_WE)
  fdpreserve_memcheck_test(${stem} 0 ${input} ${memcheck_dir}/${stem}.out)
endforeach()

fdpreserve_memcheck_test(usage 1 ${memcheck_dir}/only_one_file)
fdpreserve_memcheck_test(missing_input 2 ${memcheck_dir}/missing.in ${memcheck_dir}/missing.out)
fdpreserve_memcheck_test(unreadable_input 2 /proc/self/mem ${memcheck_dir}/unreadable.out)
fdpreserve_memcheck_test(full_output 2 ${PROJECT_SOURCE_DIR}/examples/overview.txt /dev/full)
