// SPDX-License-Identifier: MIT
// The page: reads the input (typed, picked or dropped), has the worker check
// it, and shows the verdict, the explanation and the warnings. Every check
// runs in the worker, so the page stays responsive on big designs.
'use strict';

const TEXT = {
  hu: {
    title: 'Függőségőrző-e a felbontás?',
    lead: 'A sémák soronként, vesszővel elválasztva; egy üres sor; a függőségek soronként, <code>BAL-&gt;JOBB</code> alakban; egy üres sor.',
    inputHeading: 'Bemenet',
    designLabel: 'A felbontás és a függőségek',
    check: 'Ellenőrzés',
    stop: 'Leállítás',
    open: 'Fájl megnyitása…',
    examples: 'Példa:',
    drop: 'vagy húzz ide egy fájlt – a bájtjait változatlanul ellenőrzöm (CR, NUL is)',
    resultHeading: 'Eredmény',
    download: 'A kimenet letöltése',
    downloadJson: 'A magyarázat letöltése (JSON)',
    dependenciesHeading: 'Függőségek',
    warningsHeading: 'Figyelmeztetések',
    noWarnings: 'Nincs figyelmeztetés.',
    jsonSummary: 'A magyarázat JSON-ban (ugyanaz, mint <code>fdpreserve-explain --format=json</code>)',
    footer: 'A böngészőben fut, ugyanabból a C++ kódból, mint az <code>fdpreserve</code> parancs; a bemenet nem hagyja el a gépet.',
    glossTrue: '',
    glossFalse: '',
    typed: 'A szövegdoboz tartalmát ellenőrzöm (UTF-8).',
    fromFile: (name, size) => `Fájl: ${name} (${size} bájt) – a fájl bájtjait ellenőrzöm; ha átírod a szöveget, a szövegdobozét.`,
    fileHidden: 'A fájl túl nagy a szövegdobozhoz, ezért nem jelenik meg benne.',
    checking: 'Ellenőrzés folyamatban…',
    stopped: 'Az ellenőrzést leállítottad. Az Ellenőrzés gomb újra elindítja.',
    loading: 'A WebAssembly modul betöltése…',
    took: (bytes, ms) => `${bytes} bájt, ${ms} ms alatt.`,
    tooBig: 'A bemenet túl nagy a böngészőben futó modul memóriájához (legfeljebb 2 GiB). Az oldal új modullal folytatja; ekkora fájlhoz használd az fdpreserve parancsot.',
    failed: (detail) => `Hiba történt: ${detail}`,
    counts: (c, total) => `${total} függőség: ${c.lost} elveszett, ${c.derived} levezethető, ${c.embedded} egy sémán belüli, ${c.trivial} triviális.`,
    shownFirst: (n) => `Az első ${n} látszik, az elveszettek elöl; a teljes lista a JSON-ban.`,
    moreWarnings: (n) => `Az első ${n} látszik; a teljes lista a JSON-ban.`,
    jsonTooLong: 'A JSON túl hosszú a megjelenítéshez: töltsd le.',
    status: {trivial: 'triviális', embedded: 'egy sémán belül', derived: 'levezethető', lost: 'elveszett'},
    line: (n) => `${n}. sor`,
    emptyName: 'üres név',
    trivialWhy: 'a jobb oldal a bal oldal része',
    embeddedWhy: (schema) => `${schema} tartalmazza minden nevét`,
    derivedWhy: 'levezethető a sémákon belüli függőségekből:',
    step: (schema) => `${schema}:`,
    adds: 'hozzáadja',
    missing: 'nem érhető el:',
    reached: 'elérhető:',
    unheld: 'egyik séma sem tartalmazza:',
    schema: (index, line) => `a(z) ${index}. séma (${line}. sor)`,
    none: 'semmi',
    more: (n) => `… és még ${n}`,
    kinds: {
      'byte-order-mark': 'A fájl UTF-8 bájtsorrendjellel (BOM) kezdődik: az az első név része.',
      'carriage-return': 'CR a sor belsejében: a magában álló CR nem zár sort, a név része.',
      'blank-first-line': 'Az első sor üres: nincs séma, a sémákat függőségként olvasom.',
      'blank-schema-line': 'Csak szóközökből álló sor: nem zárja le a sémákat, egy egynevű séma.',
      'blank-dependency-line': 'Csak szóközökből álló sor: nem zárja le a függőségeket.',
      'arrow-in-schema': 'Nyíl egy sémasorban: a függőségeket is sémaként olvasom (hiányzik az üres sor?).',
      'arrow-lookalike': 'Nyílnak látszó jel, de nem ->: a sorban nincs nyíl.',
      'joined-letters': 'Nagybetűkből álló név vessző nélkül: AB egyetlen név, nem A,B.',
      'spaced-name': 'Szóközzel kezdődő vagy végződő név: a szóköz a név része.',
      'space-variant': 'Két név csak a szóközökben különbözik: két különböző név.',
      'empty-name': 'Üres név: vessző az elején, két vessző egymás után, vagy -> a sor elején.',
      'empty-right-side': 'A jobb oldal üres: a függőség mindig teljesül.',
      'unheld-name': 'A nevet egyik séma sem tartalmazza: amely függőség bal oldalán áll, soha nem teljesül.',
      'text-after-end': 'Szöveg a függőségeket lezáró sor után: nem olvasom.',
    },
  },
  en: {
    title: 'Does the decomposition preserve the dependencies?',
    lead: 'The schemas, one a line, names separated by commas; an empty line; the dependencies, one a line as <code>LEFT-&gt;RIGHT</code>; an empty line.',
    inputHeading: 'Input',
    designLabel: 'The decomposition and the dependencies',
    check: 'Check',
    stop: 'Stop',
    open: 'Open a file…',
    examples: 'Example:',
    drop: 'or drop a file here – its bytes are checked as they are (CR and NUL too)',
    resultHeading: 'Result',
    download: 'Download the output',
    downloadJson: 'Download the explanation (JSON)',
    dependenciesHeading: 'Dependencies',
    warningsHeading: 'Warnings',
    noWarnings: 'No warnings.',
    jsonSummary: 'The explanation as JSON (the same as <code>fdpreserve-explain --format=json</code>)',
    footer: 'Runs in the browser, from the same C++ code as the <code>fdpreserve</code> command; the input never leaves the machine.',
    glossTrue: 'dependency-preserving',
    glossFalse: 'not dependency-preserving',
    typed: 'The text box is checked (as UTF-8).',
    fromFile: (name, size) => `File: ${name} (${size} bytes) – its bytes are checked; once you edit the text, the text box is.`,
    fileHidden: 'The file is too big for the text box, so it is not shown there.',
    checking: 'Checking…',
    stopped: 'The check was stopped. Check starts it again.',
    loading: 'Loading the WebAssembly module…',
    took: (bytes, ms) => `${bytes} bytes in ${ms} ms.`,
    tooBig: 'The input is too big for the memory of the module in the browser (2 GiB at most). The page goes on with a fresh module; use the fdpreserve command for a file this big.',
    failed: (detail) => `Something went wrong: ${detail}`,
    counts: (c, total) => `${total} dependencies: ${c.lost} lost, ${c.derived} derived, ${c.embedded} embedded, ${c.trivial} trivial.`,
    shownFirst: (n) => `The first ${n} are shown, lost ones first; the whole list is in the JSON.`,
    moreWarnings: (n) => `The first ${n} are shown; the whole list is in the JSON.`,
    jsonTooLong: 'The JSON is too long to show here: download it.',
    status: {trivial: 'trivial', embedded: 'embedded', derived: 'derived', lost: 'lost'},
    line: (n) => `line ${n}`,
    emptyName: 'empty name',
    trivialWhy: 'the right side is part of the left side',
    embeddedWhy: (schema) => `${schema} holds all its names`,
    derivedWhy: 'follows from the dependencies within the schemas:',
    step: (schema) => `${schema}:`,
    adds: 'adds',
    missing: 'not reached:',
    reached: 'reached:',
    unheld: 'no schema holds:',
    schema: (index, line) => `schema ${index} (line ${line})`,
    none: 'nothing',
    more: (n) => `… and ${n} more`,
    kinds: {},
  },
};

// Small designs to start from; the first is the one the page opens with.
const EXAMPLES = [
  {name: 'overview.txt', text: 'A,B\nB,C\n\nA->B\nB->C\n'},
  {name: 'street_city_zip.txt', text: 'Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n'},
  {name: 'chained_schemas.txt', text: 'A,B\nB,C\n\nA->B\nB->C\nC->A\n'},
  {name: 'forgotten_attribute.txt', text: 'Name,Street\nStreet,City\n\nName->Street\nStreet,Zip->City\n'},
  {name: 'hallgató.txt', text: 'Név,Neptun-kód\nNeptun-kód,Szak,Évfolyam\n\nNeptun-kód->Név,Szak\nNév,Évfolyam->Szak\n'},
];

const DEBOUNCE_MS = 250;
// Bigger files are checked but not put into the text box: a text area of
// megabytes makes every keystroke slow.
const TEXTAREA_LIMIT = 256 * 1024;

const $ = (id) => document.getElementById(id);

const page = {
  language: 'hu',
  source: {kind: 'text'},
  worker: null,
  nextId: 1,
  inFlight: null,  // the request the worker has
  queued: null,    // the latest request that waits for it
  last: null,      // the last answer shown
  timer: 0,
};

function t() {
  return TEXT[page.language];
}

// ---- the worker -----------------------------------------------------------

// 'editing', 'busy' (a check runs or waits: the Stop button shows) or 'done'.
function setState(state) {
  document.body.dataset.state = state;
  $('stop').hidden = state !== 'busy';
}

function startWorker() {
  page.worker = new Worker('worker.js');
  page.worker.onmessage = (event) => finished(event.data);
  page.worker.onerror = (event) => {
    event.preventDefault();
    showFailure(event.message || 'worker');
    restartWorker();
  };
}

// A worker busy with an input that nobody waits for any more is dropped for
// a new one rather than waited on: however small the input, its check may
// take long, and the new input's answer must not wait behind it. Whatever
// the old worker still sends goes nowhere.
function restartWorker() {
  page.worker.onmessage = null;
  page.worker.onerror = null;
  page.worker.terminate();
  page.inFlight = null;
  startWorker();
  sendQueued();
}

// The Stop button: the running check is abandoned and nothing waits.
function stopCheck() {
  if (!page.inFlight && !page.queued) return;
  clearTimeout(page.timer);
  const id = page.inFlight ? page.inFlight.id : page.queued.id;
  page.queued = null;
  if (page.inFlight) restartWorker();
  show({id, ok: false, reason: 'stopped', detail: ''});
  setState('done');
}

function inputBytes() {
  if (page.source.kind === 'file') return {name: page.source.name, bytes: page.source.bytes.slice()};
  return {name: 'input.txt', bytes: new TextEncoder().encode($('design').value)};
}

function requestCheck() {
  clearTimeout(page.timer);
  const {name, bytes} = inputBytes();
  page.queued = {id: page.nextId++, name, bytes: bytes.buffer, sentAt: 0};
  setState('busy');
  if (page.inFlight) restartWorker();
  else sendQueued();
}

function sendQueued() {
  if (page.inFlight || !page.queued) return;
  const request = page.queued;
  page.queued = null;
  page.inFlight = {id: request.id};
  $('status').textContent = t().checking;
  request.sentAt = performance.now();
  page.inFlight.sentAt = request.sentAt;
  page.worker.postMessage({id: request.id, name: request.name, bytes: request.bytes}, [request.bytes]);
}

function finished(reply) {
  const request = page.inFlight;
  page.inFlight = null;
  if (request && request.id === reply.id && !page.queued) {
    reply.roundTripMs = performance.now() - request.sentAt;
    show(reply);
    // From the request to the answer on the page: what the timing test reads.
    $('verdict').dataset.shownMs = (performance.now() - request.sentAt).toFixed(3);
  }
  sendQueued();
  if (!page.inFlight && !page.queued) setState('done');
}

// ---- showing an answer ----------------------------------------------------

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A name as it is: spaces are part of names, so each name has a box of its
// own, and the empty name a sign.
function nameNode(name, marked) {
  const node = element('span', marked ? 'name missing' : 'name');
  if (name === '') {
    node.textContent = '∅';
    node.title = t().emptyName;
    node.classList.add('empty');
  } else {
    node.textContent = name;
  }
  return node;
}

// `total`: the length of the list before the worker cut it.
function namesNode(names, marked, total) {
  const node = element('span', 'names');
  if (!names || names.length === 0) {
    node.append(element('span', 'nothing', t().none));
    return node;
  }
  const markedSet = new Set(marked || []);
  for (const name of names) node.append(nameNode(name, markedSet.has(name)));
  if (total !== undefined && total > names.length) node.append(element('span', 'more', t().more(total - names.length)));
  return node;
}

// Schemas are named by their line, as in the JSON, and by their place.
function schemaLabel(report, line) {
  return t().schema(report.schemaOrdinals[line] ?? '?', line);
}

function dependencyNode(entry, report) {
  const words = t();
  const item = element('li', `dependency ${entry.status}`);
  const head = element('div', 'head');
  const badge = element('span', `badge ${entry.status}`, words.status[entry.status] || entry.status);
  const rule = element('span', 'rule');
  const totals = entry.totals || {};
  rule.append(namesNode(entry.left, [], totals.left), element('span', 'arrow', '→'),
    namesNode(entry.right, entry.missing, totals.right));
  head.append(badge, rule);
  if (entry.line !== undefined) head.append(element('span', 'line', words.line(entry.line)));
  item.append(head);

  const why = element('div', 'why');
  if (entry.status === 'trivial') {
    why.textContent = words.trivialWhy;
  } else if (entry.status === 'embedded') {
    why.textContent = words.embeddedWhy(schemaLabel(report, entry.schema));
  } else if (entry.status === 'derived') {
    why.append(element('span', '', words.derivedWhy));
    const steps = element('ol', 'steps');
    for (const step of entry.steps || []) {
      const li = element('li');
      li.append(element('span', '', `${words.step(schemaLabel(report, step.schema))} ${words.adds} `), namesNode(step.adds, [], step.total));
      steps.append(li);
    }
    if (totals.steps > steps.childElementCount) steps.append(element('li', 'more', words.more(totals.steps - steps.childElementCount)));
    why.append(steps);
  } else if (entry.status === 'lost') {
    const missing = element('div');
    missing.append(element('span', 'label', `${words.missing} `), namesNode(entry.missing, entry.missing, totals.missing));
    const reached = element('div');
    reached.append(element('span', 'label', `${words.reached} `), namesNode(entry.reached, [], totals.reached));
    why.append(missing, reached);
    if (entry.unheld && entry.unheld.length > 0) {
      const unheld = element('div');
      unheld.append(element('span', 'label', `${words.unheld} `), namesNode(entry.unheld, entry.unheld, totals.unheld));
      why.append(unheld);
    }
  }
  item.append(why);
  return item;
}

// A warning beside its line: the line's number and text, then the words.
// The JSON's message is English; Hungarian has its own words for each kind,
// with the English message (which names the names) below them.
function warningNode(warning) {
  const words = t();
  const item = element('li', 'warning');
  item.dataset.kind = warning.kind;
  item.append(element('span', 'line', words.line(warning.line)));
  const body = element('div', 'body');
  if (warning.text !== undefined) body.append(element('code', 'source-line', warning.text));
  const own = words.kinds[warning.kind];
  body.append(element('span', 'message', own || warning.message));
  if (own) body.append(element('span', 'original', warning.message));
  item.append(body);
  return item;
}

function show(reply) {
  page.last = reply;
  const words = t();
  const verdict = $('verdict');
  const dependencies = $('dependencies');
  const warnings = $('warnings');
  dependencies.replaceChildren();
  warnings.replaceChildren();
  $('counts').textContent = '';
  $('json').textContent = '';
  verdict.dataset.check = String(reply.id);
  if (!reply.ok) {
    verdict.className = 'verdict failed';
    $('verdict-text').textContent = reply.reason === 'error' ? '!' : '—';
    $('verdict-gloss').textContent = '';
    const reasons = {'too-big': words.tooBig, stopped: words.stopped};
    $('status').textContent = reasons[reply.reason] || words.failed(reply.detail);
    $('status').dataset.reason = reply.reason;
    $('download').disabled = true;
    $('download-json').disabled = true;
    $('no-warnings').hidden = true;
    return;
  }
  delete $('status').dataset.reason;
  verdict.className = `verdict ${reply.preserving ? 'preserving' : 'not-preserving'}`;
  $('verdict-text').textContent = reply.verdict;
  $('verdict-gloss').textContent = reply.preserving ? words.glossTrue : words.glossFalse;
  $('status').textContent = words.took(reply.inputBytes, reply.roundTripMs.toFixed(1));
  verdict.dataset.roundTripMs = reply.roundTripMs.toFixed(3);
  verdict.dataset.checkedMs = reply.checkedMs.toFixed(3);
  $('download').disabled = false;
  $('download-json').disabled = false;

  const summary = reply.report;
  let counts = words.counts(summary.counts, summary.dependencyCount);
  if (summary.dependencies.length < summary.dependencyCount) counts += ' ' + words.shownFirst(summary.dependencies.length);
  $('counts').textContent = counts;
  const fragment = document.createDocumentFragment();
  for (const entry of summary.dependencies) fragment.append(dependencyNode(entry, summary));
  dependencies.append(fragment);

  for (const warning of summary.warnings) warnings.append(warningNode(warning));
  $('no-warnings').hidden = summary.warningCount > 0;
  if (summary.warnings.length < summary.warningCount) {
    warnings.append(element('li', 'note', words.moreWarnings(summary.warnings.length)));
  }
  $('json').textContent = reply.jsonText !== null ? reply.jsonText : words.jsonTooLong;
}

function showFailure(detail) {
  show({id: 0, ok: false, reason: 'error', detail});
}

// ---- input ----------------------------------------------------------------

function describeSource() {
  const words = t();
  const note = $('source-note');
  if (page.source.kind === 'file') {
    note.textContent = words.fromFile(page.source.name, page.source.bytes.length);
    if (page.source.hidden) note.textContent += ' ' + words.fileHidden;
  } else {
    note.textContent = words.typed;
  }
}

// The text box shows a file as UTF-8 when it is, else as ISO 8859-2; the
// check itself always takes the file's own bytes. A byte-order mark stays:
// it is part of the first name.
function displayText(bytes) {
  try {
    return new TextDecoder('utf-8', {fatal: true, ignoreBOM: true}).decode(bytes);
  } catch {
    return new TextDecoder('iso-8859-2').decode(bytes);
  }
}

async function useFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const hidden = bytes.length > TEXTAREA_LIMIT;
  page.source = {kind: 'file', name: file.name, bytes, hidden};
  $('example').selectedIndex = -1;  // no example is shown any more
  $('design').value = hidden ? '' : displayText(bytes);
  describeSource();
  requestCheck();
}

function edited() {
  $('example').selectedIndex = -1;
  if (page.source.kind === 'file') {
    page.source = {kind: 'text'};
    describeSource();
  }
  clearTimeout(page.timer);
  setState('editing');
  page.timer = setTimeout(requestCheck, DEBOUNCE_MS);
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function outputName(suffix) {
  const base = page.source.kind === 'file' ? page.source.name.replace(/\.[^.]*$/, '') : 'input';
  return `${base}${suffix}`;
}

// ---- language ------------------------------------------------------------

function setLanguage(language) {
  page.language = language;
  document.documentElement.lang = language;
  const words = t();
  for (const node of document.querySelectorAll('[data-text]')) {
    const value = words[node.dataset.text];
    if (typeof value === 'string') node.innerHTML = value;
  }
  for (const button of document.querySelectorAll('[data-language]')) {
    button.setAttribute('aria-pressed', String(button.dataset.language === language));
  }
  document.title = `fdpreserve – ${words.title}`;
  describeSource();
  if (page.last) show(page.last);
  try {
    localStorage.setItem('fdpreserve-language', language);
  } catch {
    // Storage may be off; the switch still works for this visit.
  }
}

// ---- wiring --------------------------------------------------------------

function init() {
  const select = $('example');
  for (const [index, example] of EXAMPLES.entries()) {
    const option = element('option', '', example.name);
    option.value = String(index);
    select.append(option);
  }
  select.addEventListener('change', () => {
    page.source = {kind: 'text'};
    $('design').value = EXAMPLES[Number(select.value)].text;
    describeSource();
    requestCheck();
  });
  $('design').addEventListener('input', edited);
  $('design').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      requestCheck();
    }
  });
  $('check').addEventListener('click', requestCheck);
  $('stop').addEventListener('click', stopCheck);
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    if (file) useFile(file);
    $('file').value = '';
  });
  // The visible label stands for the hidden file input, also from the keyboard.
  const fileLabel = $('file-label');
  fileLabel.tabIndex = 0;
  fileLabel.setAttribute('role', 'button');
  fileLabel.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      $('file').click();
    }
  });
  for (const target of [document.body]) {
    target.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    target.addEventListener('dragleave', (event) => {
      if (event.relatedTarget === null) document.body.classList.remove('dragging');
    });
    target.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      const file = event.dataTransfer && event.dataTransfer.files[0];
      if (file) useFile(file);
    });
  }
  $('download').addEventListener('click', () => {
    if (page.last && page.last.ok) download(new Blob([page.last.output]), outputName('.out'));
  });
  $('download-json').addEventListener('click', () => {
    if (page.last && page.last.ok) download(page.last.reportBlob, outputName('.json'));
  });
  for (const button of document.querySelectorAll('[data-language]')) {
    button.addEventListener('click', () => setLanguage(button.dataset.language));
  }
  let language = 'hu';
  try {
    language = localStorage.getItem('fdpreserve-language') === 'en' ? 'en' : 'hu';
  } catch {
    // No storage: Hungarian.
  }
  const asked = new URLSearchParams(location.search).get('lang');
  if (asked === 'en' || asked === 'hu') language = asked;
  startWorker();
  setLanguage(language);
  $('status').textContent = t().loading;
  requestCheck();
}

document.addEventListener('DOMContentLoaded', init);
