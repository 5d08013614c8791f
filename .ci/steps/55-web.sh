#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The page: puppeteer-core from the lockfile (it downloads no browser), then
# the wasm workflow, which builds the module, the site and the native tools
# and runs the node test and the browser test in Debian's chromium. The
# browser test may not skip here; its log holds the timings. Runs before the
# packaging step, which makes the source package from this tree, with
# web/node_modules in it.
set -euo pipefail
cd "$(dirname "$0")/../.."
(cd web && npm ci --no-audit --no-fund)
FDPRESERVE_REQUIRE_BROWSER=1 cmake --workflow --preset wasm
cat build/wasm/browser_test.log
# The sources that build only for the page, and the native timing program
# beside them, are read by clang-tidy here, where their compile commands
# exist: the module's with emscripten's target and sysroot (em++ adds them
# itself, clang-tidy does not), the native program's from its host tree.
sysroot=$(em-config CACHE)/sysroot
clang-tidy-14 --quiet -p build/wasm --warnings-as-errors='*' \
  --extra-arg=--target=wasm32-unknown-emscripten --extra-arg="--sysroot=$sysroot" \
  --extra-arg=-isystem"$sysroot/include/c++/v1" --extra-arg=-isystem"$sysroot/include" \
  web/entry.cc web/page_words.cc
clang-tidy-14 --quiet -p build/wasm/native --warnings-as-errors='*' web/native/native_main.cc
# The site's notices name what the module and its loader are made of (the
# module is inside the loader, and both again in the worker inlined for a
# page opened from its folder).
notice=$(cat build/wasm/site/NOTICE.txt)
for needed in 'Files: fdpreserve.js inline_worker.js' 'Niels Lohmann' 'The Emscripten Authors' 'Rich Felker' 'License: Expat'; do
  [[ $notice == *"$needed"* ]] || { echo "55-web: build/wasm/site/NOTICE.txt lacks '$needed'" >&2; exit 1; }
done
for file in fdpreserve.js inline_worker.js; do
  echo "55-web: $file $(stat -c %s "build/wasm/site/$file") bytes, $(gzip -9c "build/wasm/site/$file" | wc -c) gzipped"
done
# Opened from its folder in Firefox too: the inlined worker, with no fetch.
FDPRESERVE_BROWSER=firefox node web/test/open_site.mjs "file://$PWD/build/wasm/site/index.html"
