#!/usr/bin/env bash
# The page: puppeteer-core from the lockfile (it downloads no browser), then
# the wasm workflow, which builds the module, the site and the native tools
# and runs the node test and the browser test in Debian's chromium. The
# browser test may not skip here; its log holds the timings.
set -euo pipefail
cd "$(dirname "$0")/../.."
(cd web && npm ci --no-audit --no-fund)
FDPRESERVE_REQUIRE_BROWSER=1 cmake --workflow --preset wasm
cat build/wasm/browser_test.log
