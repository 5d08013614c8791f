// SPDX-License-Identifier: MIT
// One call of the WebAssembly module on the bytes of one input, shared by
// the page's checker (worker or main thread) and the node test (require),
// so that the test runs the page's own code. Pointers into the module's
// memory are read from module.HEAPU8 anew after every call into the
// module: memory growth replaces the buffer, and an old view would read
// nothing.
'use strict';

const fdpCall = (() => {
  const utf8 = new TextDecoder('utf-8', {fatal: true});
  // The verdict line is ISO 8859-2 bytes, as fdpreserve writes it.
  const latin2 = new TextDecoder('iso-8859-2');
  // The languages of the module's words (web/entry.cc).
  const LANGUAGES = {en: 0, hu: 1};

  // The verdict: the last line of the output, its line feed left out.
  function verdictOf(output) {
    const end = output.length - 1;
    const start = output.lastIndexOf(0x0a, end - 1) + 1;
    return latin2.decode(output.subarray(start, end));
  }

  // The module's words, a line each (page_check.h): the verdict, the
  // summary, a sentence per dependency, a sentence per warning; `traces`
  // is added by check.
  function wordsOf(text) {
    const lines = text.split('\n');
    lines.pop();  // the last line's feed
    return {verdict: lines[0], summary: lines[1], sentences: lines.slice(2)};
  }

  // The textbook's trace lines of each dependency (page_check.h), without
  // the command's indentation: an empty line ends a dependency's.
  function tracesOf(text) {
    const traces = [];
    let lines = [];
    for (const line of text.split('\n').slice(0, -1)) {
      if (line === '') {
        traces.push(lines);
        lines = [];
      } else {
        lines.push(line.replace(/^ {2}/, ''));
      }
    }
    return traces;
  }

  // The join questions' words (page_check.h), a block each: the chase, the
  // rule for two schemas, the repair; each line {line, sentence}, `line`
  // the input line the command names before it (0 for none).
  function joinOf(text) {
    const blocks = [];
    let lines = [];
    for (const line of text.split('\n').slice(0, -1)) {
      if (line === '') {
        blocks.push(lines);
        lines = [];
      } else {
        const tab = line.indexOf('\t');
        lines.push({line: Number(line.slice(0, tab)), sentence: line.slice(tab + 1)});
      }
    }
    const [chase = [], rule = [], repair = []] = blocks;
    return {chase, rule, repair};
  }

  // Checks `bytes` (a Uint8Array) for a file called `name`, its answers in
  // `language` ('en' or 'hu'). Returns {tooBig: true} when the module cannot
  // hold the input; a module that runs out of memory while checking aborts,
  // and the exception goes to the caller, which must start a fresh module.
  function check(module, name, bytes, language = 'hu') {
    const nameBytes = new TextEncoder().encode(name);
    const buffer = module._malloc(nameBytes.length + bytes.length + 1);
    if (buffer === 0) return {tooBig: true};
    module.HEAPU8.set(nameBytes, buffer);
    module.HEAPU8.set(bytes, buffer + nameBytes.length);
    const result = module._fdp_check(buffer, nameBytes.length, buffer + nameBytes.length, bytes.length,
      LANGUAGES[language] ?? LANGUAGES.hu);
    module._free(buffer);
    try {
      if (!module._fdp_complete(result)) return {tooBig: true};
      const heap = module.HEAPU8;
      const outputAt = module._fdp_output(result);
      const output = heap.slice(outputAt, outputAt + module._fdp_output_size(result));
      const reportAt = module._fdp_report(result);
      const reportText = utf8.decode(heap.subarray(reportAt, reportAt + module._fdp_report_size(result)));
      const wordsAt = module._fdp_words(result);
      const words = wordsOf(utf8.decode(heap.subarray(wordsAt, wordsAt + module._fdp_words_size(result))));
      // Traced only for a design within the module's budget; else null.
      words.traces = null;
      if (module._fdp_traced(result)) {
        const tracesAt = module._fdp_traces(result);
        words.traces = tracesOf(utf8.decode(heap.subarray(tracesAt, tracesAt + module._fdp_traces_size(result))));
      }
      // Answered only for a design within the module's budget; else null.
      words.join = null;
      if (module._fdp_joined(result)) {
        const joinAt = module._fdp_join_words(result);
        words.join = joinOf(utf8.decode(heap.subarray(joinAt, joinAt + module._fdp_join_words_size(result))));
      }
      return {
        tooBig: false,
        preserving: module._fdp_preserving(result) === 1,
        output,
        verdict: verdictOf(output),
        reportText,
        words,
      };
    } finally {
      module._fdp_release(result);
    }
  }

  return {check, verdictOf, joinOf};
})();

if (typeof module === 'object' && module.exports) module.exports = fdpCall;
