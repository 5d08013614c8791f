# SPDX-License-Identifier: MIT
# The files of the built site (the wasm preset's build/wasm/site), in the
# order the release zip lists them: what the zip, `cmake --install
# build/wasm` and the native packages (FDPRESERVE_WEB_SITE, in
# cmake/install.cmake) hold.
set(FDPRESERVE_SITE_FILES index.html app.js checker.js fdp_call.js worker.js style.css fdpreserve.js inline_worker.js
    NOTICE.txt)
