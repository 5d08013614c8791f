#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Valgrind's memcheck on the test build: the tool on every fixture and
# failure path (the memcheck tests, which must exist), then the unit and
# property tests themselves.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/test
[ -x "$build/tests/fdpreserve_tests" ] || cmake --workflow --preset test >/dev/null
ctest --test-dir "$build" -L memcheck --no-tests=error -j8 --output-on-failure
valgrind --quiet --error-exitcode=99 --leak-check=full "$build/tests/fdpreserve_tests" --gtest_brief=1
