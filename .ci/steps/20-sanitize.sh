#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite again, every target built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report fails its test.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --workflow --preset sanitize
# The reading in blocks on threads, and the tool on a large input, under
# ThreadSanitizer.
cmake --workflow --preset tsan
