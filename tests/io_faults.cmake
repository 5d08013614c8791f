# SPDX-License-Identifier: MIT
# The built tool against failing and tricky files: read errors, read-only
# and failing outputs, one file reached through links.
add_executable(fdpreserve_io_fault_tests cli/io_fault_test.cc)
target_link_libraries(fdpreserve_io_fault_tests PRIVATE fdpreserve_run_tool fdpreserve_warnings GTest::gtest_main)
gtest_discover_tests(fdpreserve_io_fault_tests)
