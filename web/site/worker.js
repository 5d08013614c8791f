// SPDX-License-Identifier: MIT
// The page's worker: holds the WebAssembly module and checks one input at a
// time, so that a big design never blocks the page. Served as a file it
// loads its scripts; the copy inlined for a page opened from a folder
// (inline_worker.js) has them before it.
'use strict';
if (typeof fdpChecker === 'undefined') importScripts('fdp_call.js', 'fdpreserve.js', 'checker.js');

const checker = fdpChecker.create(createFdpreserve);

self.onmessage = async (event) => {
  let reply;
  try {
    reply = await checker.answer(event.data);
  } catch (error) {
    reply = {id: event.data.id, ok: false, reason: 'error', detail: String(error)};
  }
  self.postMessage(reply, reply.output ? [reply.output] : []);
};
