// SPDX-License-Identifier: MIT
// The page: reads the input (typed, picked or dropped), has the worker check
// it, and shows the verdict, the explanation and the warnings. Every check
// runs in the worker, so the page stays responsive on big designs.
'use strict';

// The page's own labels. Every answer, status, reason and warning is the
// command's sentence, which the module writes in the chosen language from
// the command's catalog (po/hu.po); nothing here repeats one.
const TEXT = {
  hu: {
    title: 'Függőségőrző-e a felbontás?',
    lead: 'A sémák soronként, vesszővel elválasztva; egy üres sor; a függőségek soronként, <code>BAL-&gt;JOBB</code> alakban; egy üres sor.',
    languageGroup: 'Nyelv',
    inputHeading: 'Bemenet',
    designLabel: 'A felbontás és a függőségek',
    check: 'Ellenőrzés',
    stop: 'Leállítás',
    open: 'Fájl megnyitása…',
    examples: 'Példa:',
    drop: 'vagy húzzon ide egy fájlt – az oldal a bájtjait változatlanul ellenőrzi (CR, NUL is)',
    resultHeading: 'Eredmény',
    download: 'A kimenet letöltése',
    downloadJson: 'A magyarázat letöltése (JSON)',
    dependenciesHeading: 'Függőségek',
    warningsHeading: 'Figyelmeztetések',
    noWarnings: 'Nincs figyelmeztetés.',
    jsonSummary: 'A magyarázat JSON-ban (ugyanaz, mint <code>fdpreserve-explain --format=json</code>)',
    jsonSummaryJoined: 'A magyarázat JSON-ban (ugyanaz, mint <code>fdpreserve-explain --format=json --lossless --repair</code>)',
    footer: 'A böngészőben fut, ugyanabból a C++ kódból, mint az <code>fdpreserve</code> parancs; a bemenet nem hagyja el a gépet.',
    noscript: 'Az oldalhoz JavaScript szükséges.',
    typed: 'Az oldal a szövegdoboz tartalmát ellenőrzi (UTF-8).',
    fromFile: (name, size) => `Fájl: ${name} (${size} bájt) – az oldal a fájl bájtjait ellenőrzi; ha átírja a szöveget, a szövegdobozét.`,
    fileHidden: 'A fájl túl nagy a szövegdobozhoz, ezért nem jelenik meg benne.',
    pasted: (size) => `Beillesztett szöveg (${size} bájt): ekkora szövegtől a szövegdoboz lelassul, ezért nem jelenik meg benne, de az oldal ellenőrzi. Fájlból a fájlválasztóval nyissa meg: az a fájl bájtjait változatlanul ellenőrzi.`,
    openInstead: 'Fájl megnyitása helyette…',
    checking: 'Ellenőrzés folyamatban…',
    stopped: 'Az ellenőrzést leállította. Az Ellenőrzés gomb újra elindítja.',
    loading: 'A WebAssembly modul betöltése…',
    mainThread: 'Az oldal itt nem indíthat háttérszálat (a mappából nyitották meg), ezért a saját szálán ellenőriz: nagy bemenetnél a válaszig nem reagál, és a futó ellenőrzés nem állítható le.',
    noWasm: 'Ez a böngésző nem futtat WebAssemblyt, így az oldal nem tud ellenőrizni. Használja az fdpreserve parancsot, vagy egy újabb böngészőt.',
    cannotStart: (detail) => `Az ellenőrző modul nem indult el: ${detail}`,
    took: (bytes, ms) => `${bytes} bájt, ${ms} ms alatt.`,
    tooBig: 'A bemenet túl nagy a böngészőben futó modul memóriájához (legfeljebb 2 GiB). Az oldal új modullal folytatja; ekkora fájlhoz használja az fdpreserve parancsot.',
    failed: (detail) => `Hiba történt: ${detail}`,
    shownFirst: (n) => `Az első ${n} látszik, az elvesző függőségek elöl; a teljes lista a JSON-ban.`,
    moreWarnings: (n) => `Az első ${n} látszik; a teljes lista a JSON-ban.`,
    jsonTooLong: 'A JSON túl hosszú a megjelenítéshez: töltse le.',
    line: (n) => `${n}. sor`,
    emptyName: 'üres név',
    none: 'semmi',
    more: (n) => `… és még ${n}`,
    trace: 'A tankönyvi eljárás menetei',
    noTrace: 'A tankönyvi eljárás meneteit az oldal csak kisebb bemenetnél mutatja; ehhez futtassa az fdpreserve-explain --trace parancsot.',
    joinHeading: 'Veszteségmentes-e az összekapcsolás?',
    tableauCaption: 'A végső tabló: ellenpélda',
    tableauSchema: 'Séma',
    tableauCut: (rows, columns, rowCount, columnCount) => `A tabló ${rowCount} sorából az első ${rows}, ${columnCount} oszlopából az első ${columns} látszik; a teljes tabló a JSON-ban.`,
    noJoin: 'Azt, hogy veszteségmentes-e az összekapcsolás, és mivel bővítse a felbontást, az oldal csak kisebb bemenetnél számolja ki; ehhez futtassa az fdpreserve-explain --lossless --repair parancsot.',
    repairHeading: 'Mivel bővítse a felbontást?',
    applyRepair: 'A javasolt sémák hozzáadása és újraellenőrzés',
    applyKey: 'A javasolt sémák és a kulcs hozzáadása, újraellenőrzés',
  },
  en: {
    title: 'Does the decomposition preserve the dependencies?',
    lead: 'The schemas, one a line, names separated by commas; an empty line; the dependencies, one a line as <code>LEFT-&gt;RIGHT</code>; an empty line.',
    languageGroup: 'Language',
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
    jsonSummaryJoined: 'The explanation as JSON (the same as <code>fdpreserve-explain --format=json --lossless --repair</code>)',
    footer: 'Runs in the browser, from the same C++ code as the <code>fdpreserve</code> command; the input never leaves the machine.',
    noscript: 'The page needs JavaScript.',
    typed: 'The text box is checked (as UTF-8).',
    fromFile: (name, size) => `File: ${name} (${size} bytes) – its bytes are checked; once you edit the text, the text box is.`,
    fileHidden: 'The file is too big for the text box, so it is not shown there.',
    pasted: (size) => `Pasted text (${size} bytes): a text box this full gets slow, so it is not shown there, but it is checked. For a file, use the file picker: it checks the file's bytes as they are.`,
    openInstead: 'Open a file instead…',
    checking: 'Checking…',
    stopped: 'The check was stopped. Check starts it again.',
    loading: 'Loading the WebAssembly module…',
    mainThread: 'The page cannot start a background thread here (it was opened from a folder), so it checks on its own thread: with a big input it does not respond until the answer, and a running check cannot be stopped.',
    noWasm: 'This browser does not run WebAssembly, so the page cannot check. Use the fdpreserve command, or a newer browser.',
    cannotStart: (detail) => `The checking module did not start: ${detail}`,
    took: (bytes, ms) => `${bytes} bytes in ${ms} ms.`,
    tooBig: 'The input is too big for the memory of the module in the browser (2 GiB at most). The page goes on with a fresh module; use the fdpreserve command for a file this big.',
    failed: (detail) => `Something went wrong: ${detail}`,
    shownFirst: (n) => `The first ${n} are shown, lost ones first; the whole list is in the JSON.`,
    moreWarnings: (n) => `The first ${n} are shown; the whole list is in the JSON.`,
    jsonTooLong: 'The JSON is too long to show here: download it.',
    line: (n) => `line ${n}`,
    emptyName: 'empty name',
    none: 'nothing',
    more: (n) => `… and ${n} more`,
    trace: 'The textbook’s passes',
    noTrace: 'The textbook’s passes are shown for smaller designs only; for this one, run fdpreserve-explain --trace.',
    joinHeading: 'Is the join lossless?',
    tableauCaption: 'The final tableau: a counterexample',
    tableauSchema: 'Schema',
    tableauCut: (rows, columns, rowCount, columnCount) => `The first ${rows} of the tableau’s ${rowCount} rows and the first ${columns} of its ${columnCount} columns are shown; the whole tableau is in the JSON.`,
    noJoin: 'Whether the join is lossless, and which schemas to add, the page works out for smaller designs only; for this one, run fdpreserve-explain --lossless --repair.',
    repairHeading: 'Which schemas to add?',
    applyRepair: 'Add the proposed schemas and check again',
    applyKey: 'Add the proposed schemas and the key, and check again',
  },
};

// Small designs to start from; the first is the one the page opens with.
const EXAMPLES = [
  {name: 'overview.txt', text: 'A,B\nB,C\n\nA->B\nB->C\n'},
  {name: 'street_city_zip.txt', text: 'Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n'},
  {name: 'chained_schemas.txt', text: 'A,B\nB,C\n\nA->B\nB->C\nC->A\n'},
  {name: 'forgotten_attribute.txt', text: 'Name,Street\nStreet,City\n\nName->Street\nStreet,Zip->City\n'},
  {name: 'hallgató.txt', text: 'Név,Neptun-kód\nNeptun-kód,Szak,Évfolyam\n\nNeptun-kód->Név,Szak\nNév,Évfolyam->Szak\n'},
  {name: 'lossy_join.txt', text: 'Student,Course\nStudent,Grade\n\nStudent,Course->Grade\n\n'},
  {name: 'lossless_chase.txt', text: 'A,D\nA,C\nB,C,D\n\nA->B\nB->C\nC,D->A\n\n'},
];

const DEBOUNCE_MS = 250;
// Bigger files are checked but not put into the text box, and bigger
// pastes are kept out of it: a text area of megabytes makes every
// keystroke slow, and inserting ten froze the tab for seconds.
const TEXTAREA_LIMIT = 256 * 1024;
const LANGUAGES = ['hu', 'en'];
const STORED_LANGUAGE = 'fdpreserve-language';
// At most this wide, the verdict stands below the input: it is brought into
// view when it changes.
const NARROW = '(max-width: 860px)';

const $ = (id) => document.getElementById(id);

const page = {
  language: 'hu',
  source: {kind: 'text'},
  worker: null,
  runner: '',      // 'worker', 'inline-worker' or 'main-thread': where the checks run
  nextId: 1,
  inFlight: null,  // the request the worker has
  queued: null,    // the latest request that waits for it
  last: null,      // the last answer shown
  timer: 0,
};

function t() {
  return TEXT[page.language];
}

// ---- where the checks run -------------------------------------------------
//
// A worker from worker.js where the page may start one (served over HTTP);
// opened from a folder, a worker from the inlined scripts' text; where even
// that is refused, the same checker on the page's own thread, which says so.

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${src} did not load`));
    document.head.append(script);
  });
}

function wire(worker, runner) {
  page.worker = worker;
  page.runner = runner;
  document.body.dataset.runner = runner;
  // Where a running check cannot be stopped, no Stop button shows.
  setState(document.body.dataset.state);
  // A worker dropped for a new one has nothing more to say.
  worker.onmessage = (event) => {
    if (page.worker === worker) finished(event.data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (page.worker !== worker) return;
    // A worker that fails before its first answer could not load: the next
    // way is tried with the same request.
    if (!worker.answered) {
      nextRunner(runner);
      return;
    }
    showFailure(event.message || 'worker');
    restartWorker();
  };
}

function fileWorker() {
  if (location.protocol === 'file:') throw new Error('file: pages start no worker from a file');
  return new Worker('worker.js');
}

async function inlineWorker() {
  if (!self.fdpWorkerSource) await loadScript('inline_worker.js');
  const url = URL.createObjectURL(new Blob([self.fdpWorkerSource], {type: 'text/javascript'}));
  return new Worker(url);
}

// The checker on this thread, behind a worker's interface.
async function mainThread() {
  for (const src of ['fdp_call.js', 'fdpreserve.js', 'checker.js']) await loadScript(src);
  const checker = fdpChecker.create(createFdpreserve);
  const worker = {
    answered: true,
    onmessage: null,
    onerror: null,
    terminate() {},
    postMessage(request) {
      // After the page has drawn "checking…", not within the click.
      setTimeout(async () => {
        let reply;
        try {
          reply = await checker.answer(request);
        } catch (error) {
          reply = {id: request.id, ok: false, reason: 'error', detail: String(error)};
        }
        worker.onmessage({data: reply});
      }, 30);
    },
  };
  showNotice(t().mainThread, 'mainThread');
  return worker;
}

const RUNNERS = [['worker', fileWorker], ['inline-worker', inlineWorker], ['main-thread', mainThread]];

async function startRunner(from = 0) {
  for (let i = from; i < RUNNERS.length; ++i) {
    const [name, start] = RUNNERS[i];
    try {
      const worker = await start();
      wire(worker, name);
      return true;
    } catch (error) {
      if (i + 1 === RUNNERS.length) {
        cannotCheck(t().cannotStart(String(error.message || error)), null);
        return false;
      }
    }
  }
  return false;
}

async function nextRunner(failed) {
  const index = RUNNERS.findIndex(([name]) => name === failed);
  if (page.worker) page.worker.terminate();
  page.worker = null;
  const request = page.inFlight ? page.inFlight.request : null;
  page.inFlight = null;
  if (request && !page.queued) page.queued = request;
  if (await startRunner(index + 1)) sendQueued();
}

// A worker busy with a check that nobody waits for any more (the input
// changed, or Stop was pressed) is dropped for a new one rather than waited
// on: however small the input, its check may take long, and the new
// input's answer must not wait behind it. After a refusal too, so that the
// memory the refused input grew (up to 2 GiB) goes with its worker. Whatever
// the old worker still sends goes nowhere; until the new worker is there,
// requests wait. The page's own thread cannot be interrupted.
function restartWorker() {
  if (page.runner === 'main-thread' || !page.worker) return;
  const old = page.worker;
  old.onmessage = null;
  old.onerror = null;
  old.terminate();
  page.worker = null;
  page.inFlight = null;
  const runner = RUNNERS.find(([name]) => name === page.runner);
  Promise.resolve()
    .then(() => runner[1]())
    .then((worker) => {
      wire(worker, page.runner);
      sendQueued();
    }, () => nextRunner(page.runner));
}

// 'editing', 'busy' (a check runs or waits for a worker) or 'done'. The
// Stop button shows while a check is busy, except on the page's own thread,
// where nothing can interrupt it; a focus on it goes to the Check button
// when it hides.
function setState(state) {
  document.body.dataset.state = state;
  const stop = $('stop');
  const hidden = state !== 'busy' || page.runner === 'main-thread';
  if (hidden && document.activeElement === stop) $('check').focus();
  stop.hidden = hidden;
  // A proposal is for the answer shown: while the input is edited or
  // checked, it cannot be applied to what it was not made for.
  for (const id of ['apply-repair', 'apply-key']) $(id).disabled = state !== 'done';
}

// The Stop button: the running check is abandoned with its worker, and
// nothing waits. The page says so; Check starts it again.
function stopCheck() {
  if (!page.inFlight && !page.queued) return;
  if (page.inFlight && page.runner === 'main-thread') return;
  clearTimeout(page.timer);
  const id = page.inFlight ? page.inFlight.id : page.queued.id;
  page.queued = null;
  if (page.inFlight) restartWorker();
  show({id, ok: false, reason: 'stopped', detail: ''});
  setState('done');
}

// Nothing can check here: the page says why, and waits for nothing.
function cannotCheck(text, key) {
  showNotice(text, key);
  $('verdict').className = 'verdict failed';
  $('verdict-text').textContent = '—';
  $('verdict-sign').textContent = '';
  $('status').textContent = '';
  page.queued = null;
  setState('done');
}

// A lasting notice above the result: where the checks run, or why they cannot.
function showNotice(text, key) {
  const notice = $('notice');
  notice.textContent = text;
  notice.hidden = false;
  if (key) notice.dataset.text = key;
  else delete notice.dataset.text;
}

function inputBytes() {
  if (page.source.kind === 'file' || page.source.kind === 'pasted') {
    return {name: page.source.name, bytes: page.source.bytes.slice()};
  }
  return {name: 'input.txt', bytes: new TextEncoder().encode($('design').value)};
}

// A check still running is abandoned, whatever its size: its answer would
// not be shown (the page shows only the latest request's), so the new one
// does not wait behind it. `reveal`: a new input's answer is brought into
// view on a phone; the same one in another language stays where the
// student is.
function requestCheck(reveal = true) {
  clearTimeout(page.timer);
  const {name, bytes} = inputBytes();
  page.queued = {id: page.nextId++, name, bytes: bytes.buffer, language: page.language, sentAt: 0, reveal};
  setState('busy');
  if (!page.worker) return;
  if (page.inFlight && page.runner !== 'main-thread') restartWorker();
  else sendQueued();
}

function sendQueued() {
  if (page.inFlight || !page.queued || !page.worker) return;
  const request = page.queued;
  page.queued = null;
  // The bytes go to the worker; a copy stays should the worker fail to load.
  page.inFlight = {id: request.id, request: {...request, bytes: request.bytes.slice(0)}};
  $('status').textContent = t().checking;
  request.sentAt = performance.now();
  page.inFlight.sentAt = request.sentAt;
  page.worker.postMessage({id: request.id, name: request.name, bytes: request.bytes, language: request.language},
    [request.bytes]);
}

function finished(reply) {
  if (page.worker) page.worker.answered = true;
  const request = page.inFlight;
  page.inFlight = null;
  if (request && request.id === reply.id && !page.queued) {
    reply.roundTripMs = performance.now() - request.sentAt;
    show(reply, request.request.reveal);
    // From the request to the answer on the page: what the timing test reads.
    $('verdict').dataset.shownMs = (performance.now() - request.sentAt).toFixed(3);
  }
  if (!reply.ok && reply.reason === 'too-big') restartWorker();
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
    node.setAttribute('aria-label', t().emptyName);
    node.classList.add('empty');
  } else {
    node.textContent = name;
  }
  return node;
}

// `total`: the length of the list before the checker cut it.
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

// The lines of the dependencies whose trace is open: the same input in the
// other language keeps them open; a new check closes them (show).
const openTraces = new Set();

// The textbook's passes under a dependency, fdpreserve-explain --trace's
// lines, behind a disclosure that a click or the keyboard opens.
function traceNode(lines, line) {
  const details = element('details', 'trace');
  const list = element('ul', 'trace-lines');
  for (const text of lines) list.append(element('li', '', text));
  details.append(element('summary', '', t().trace), list);
  details.open = openTraces.has(line);
  details.addEventListener('toggle', () => {
    if (details.open) openTraces.add(line);
    else openTraces.delete(line);
  });
  return details;
}

// A dependency: its line, its names (those the schemas miss marked), the
// command's sentence, whose first word is its status, and its trace.
function dependencyNode(entry) {
  const words = t();
  const item = element('li', `dependency ${entry.status}`);
  if (entry.line !== undefined) item.dataset.line = String(entry.line);
  const head = element('div', 'head');
  const sign = element('span', 'sign', entry.status === 'lost' ? '✗' : '✓');
  sign.setAttribute('aria-hidden', 'true');
  const rule = element('span', 'rule');
  const totals = entry.totals || {};
  rule.append(namesNode(entry.left, [], totals.left), element('span', 'arrow', '->'),
    namesNode(entry.right, entry.missing, totals.right));
  head.append(sign, rule);
  if (entry.line !== undefined) head.append(element('span', 'line', words.line(entry.line)));
  item.append(head, element('div', 'why', entry.sentence ?? ''));
  if (entry.trace && entry.trace.length > 0) item.append(traceNode(entry.trace, entry.line));
  return item;
}

// A warning beside its line: the line's number and text, then the command's words.
function warningNode(warning) {
  const words = t();
  const item = element('li', 'warning');
  item.dataset.kind = warning.kind;
  item.append(element('span', 'line', words.line(warning.line)));
  const body = element('div', 'body');
  if (warning.text !== undefined) body.append(element('code', 'source-line', warning.text));
  body.append(element('span', 'message', warning.sentence ?? ''));
  item.append(body);
  return item;
}

// ---- the join questions ------------------------------------------------

function clearJoin() {
  for (const id of ['repair', 'join', 'join-note', 'tableau-box', 'tableau-cut', 'join-rule', 'join-key']) $(id).hidden = true;
  for (const id of ['repair-words', 'repair-schemas', 'join-steps']) $(id).replaceChildren();
  $('join-text').textContent = '';
  $('join-sign').textContent = '';
  $('tableau').tHead.replaceChildren();
  $('tableau').tBodies[0].replaceChildren();
}

// A lossy join's counterexample: a row per schema, headed by the schema's
// line, a column per name; a distinguished value is the column's name, a
// fresh one the command's symbol. Only the checker's cut is drawn, and a
// sentence says how much is left out.
function drawTableau(tableau) {
  const words = t();
  const head = document.createElement('tr');
  const corner = element('th', '', words.tableauSchema);
  corner.scope = 'col';
  head.append(corner);
  for (const name of tableau.names) {
    const cell = element('th');
    cell.scope = 'col';
    cell.append(nameNode(name));
    head.append(cell);
  }
  $('tableau').tHead.append(head);
  const body = document.createDocumentFragment();
  for (const row of tableau.rows) {
    const line = element('tr');
    const schema = element('th', 'line', row.line !== undefined ? words.line(row.line) : '');
    schema.scope = 'row';
    line.append(schema);
    row.values.forEach((value, c) => {
      const distinguished = value === tableau.names[c];
      const cell = element('td', distinguished ? 'distinguished' : 'fresh');
      cell.append(distinguished ? nameNode(value) : element('span', 'symbol', value));
      line.append(cell);
    });
    body.append(line);
  }
  $('tableau').tBodies[0].append(body);
  $('tableau-box').hidden = false;
  if (tableau.rows.length < tableau.rowCount || tableau.names.length < tableau.columnCount) {
    $('tableau-cut').textContent = words.tableauCut(tableau.rows.length, tableau.names.length, tableau.rowCount,
      tableau.columnCount);
    $('tableau-cut').hidden = false;
  }
}

// Whether the text box holds the checked input, so that a proposal can be
// written into it: typed, or a file shown there as it reads (a CR, which
// the box turns into a line end, would read differently).
function boxHoldsInput() {
  if (page.source.kind === 'text') return true;
  return page.source.kind === 'file' && !page.source.hidden && !page.source.bytes.includes(0x0d);
}

// The join's answer beside the verdict, and under a not-preserving one
// the schemas to add, each sentence the command's.
function showJoin(reply) {
  clearJoin();
  const join = reply.report.join;
  if (join === null) {
    $('join-note').hidden = false;
    return;
  }
  const words = t();
  const chase = join.chase;
  $('join').hidden = false;
  $('join').dataset.answer = chase.answer;
  // Not by colour alone: the sentence says lossless or lossy.
  $('join-sign').textContent = chase.answer === 'lossless' ? '✓' : '✗';
  $('join-text').textContent = chase.sentence;
  for (const step of chase.steps || []) {
    const item = element('li', 'join-step');
    item.dataset.line = String(step.line);
    item.append(element('span', 'line', words.line(step.line)), element('span', 'step', step.sentence));
    $('join-steps').append(item);
  }
  if (chase.tableau) drawTableau(chase.tableau);
  if (join.rule !== null) {
    $('join-rule').textContent = join.rule;
    $('join-rule').hidden = false;
  }
  const repair = join.repair;
  if (!repair) return;
  // A preserving design needs no schema for its dependencies; a lossy one
  // is told the key schema that makes its join lossless.
  if (reply.preserving) {
    if (!repair.lossless && repair.sentences.length > 1) {
      $('join-key').textContent = repair.sentences.at(-1);
      $('join-key').hidden = false;
    }
    return;
  }
  $('repair').hidden = false;
  for (const sentence of repair.sentences) $('repair-words').append(element('li', '', sentence));
  for (const schema of repair.add) {
    const item = element('li');
    item.append(namesNode(schema));
    $('repair-schemas').append(item);
  }
  $('apply-repair').hidden = repair.add.length === 0 || !boxHoldsInput();
  // When the repaired join stays lossy, the key schema can go in as well.
  $('apply-key').hidden = repair.lossless || !repair.key || repair.key.length === 0 || !boxHoldsInput();
}

// A proposed schema as a line of the input: its names joined by commas,
// and one more comma after an empty last name, which a line's last comma
// would leave out (so the empty name alone is ",").
function schemaLine(names) {
  const line = names.join(',');
  return names.length > 0 && names.at(-1) === '' ? `${line},` : line;
}

// `text` with `lines` added as schemas: before its first empty line, which
// ends the schemas, or at its end.
function withSchemas(text, lines) {
  const all = text.split('\n');
  const end = all.indexOf('');
  all.splice(end < 0 ? all.length : end, 0, ...lines);
  return all.join('\n');
}

// One click: the text box gains the proposed schemas (and with `withKey`
// the key schema after them) and is checked again; the focus goes to the
// verdict, which the new answer replaces.
function applyRepair(withKey) {
  const repair = page.last && page.last.ok && page.last.report.join ? page.last.report.join.repair : null;
  if (!repair || !boxHoldsInput()) return;
  const schemas = withKey && repair.key ? [...repair.add, repair.key] : repair.add;
  if (schemas.length === 0) return;
  const box = $('design');
  box.value = withSchemas(box.value, schemas.map(schemaLine));
  page.source = {kind: 'text'};
  $('example').selectedIndex = -1;
  describeSource();
  $('verdict').focus();
  requestCheck();
}

// At phone width the verdict stands below the input: a new answer is
// brought into view, unless the student is typing in the box.
function bringVerdictIntoView() {
  if (!window.matchMedia(NARROW).matches || document.activeElement === $('design')) return;
  const box = $('verdict').getBoundingClientRect();
  if (box.top >= 0 && box.bottom <= window.innerHeight) return;
  $('verdict').scrollIntoView({block: 'center', behavior: 'instant'});
}

function show(reply, reveal = false) {
  page.last = reply;
  const words = t();
  const verdict = $('verdict');
  const dependencies = $('dependencies');
  const warnings = $('warnings');
  dependencies.replaceChildren();
  warnings.replaceChildren();
  $('counts').textContent = '';
  $('json').textContent = '';
  clearJoin();
  verdict.dataset.check = String(reply.id);
  if (!reply.ok) {
    verdict.className = 'verdict failed';
    $('verdict-text').textContent = reply.reason === 'error' ? '!' : '—';
    $('verdict-sign').textContent = '';
    delete verdict.dataset.outputVerdict;
    const reasons = {'too-big': words.tooBig, stopped: words.stopped};
    $('status').textContent = reasons[reply.reason] || words.failed(reply.detail);
    $('status').dataset.reason = reply.reason;
    $('download').disabled = true;
    $('download-json').disabled = true;
    $('no-warnings').hidden = true;
    return;
  }
  delete $('status').dataset.reason;
  const state = reply.preserving ? 'preserving' : 'not-preserving';
  verdict.className = `verdict ${state}`;
  // The verdict in the page's language, the command's word for it; the
  // output file's own line is fdpreserve's, always Hungarian.
  $('verdict-text').textContent = reply.report.verdict;
  // Not by colour alone: a sign beside the words.
  $('verdict-sign').textContent = reply.preserving ? '✓' : '✗';
  verdict.dataset.outputVerdict = reply.outputVerdict;
  $('status').textContent = words.took(reply.inputBytes, reply.roundTripMs.toFixed(1));
  verdict.dataset.roundTripMs = reply.roundTripMs.toFixed(3);
  verdict.dataset.checkedMs = reply.checkedMs.toFixed(3);
  $('download').disabled = false;
  $('download-json').disabled = false;

  const summary = reply.report;
  if (reveal) openTraces.clear();
  let counts = summary.summary;
  if (summary.dependencies.length < summary.dependencyCount) counts += ' ' + words.shownFirst(summary.dependencies.length);
  if (!summary.traced && summary.dependencyCount > 0) counts += ' ' + words.noTrace;
  $('counts').textContent = counts;
  const fragment = document.createDocumentFragment();
  for (const entry of summary.dependencies) fragment.append(dependencyNode(entry));
  dependencies.append(fragment);

  showJoin(reply);
  for (const warning of summary.warnings) warnings.append(warningNode(warning));
  $('no-warnings').hidden = summary.warningCount > 0;
  if (summary.warnings.length < summary.warningCount) {
    warnings.append(element('li', 'note', words.moreWarnings(summary.warnings.length)));
  }
  $('json').textContent = reply.jsonText !== null ? reply.jsonText : words.jsonTooLong;
  // The JSON holds the join's fields when the check answered it.
  const jsonSummary = $('json-summary');
  jsonSummary.dataset.text = summary.join ? 'jsonSummaryJoined' : 'jsonSummary';
  jsonSummary.innerHTML = words[jsonSummary.dataset.text];
  if (reveal) bringVerdictIntoView();
}

function showFailure(detail) {
  show({id: 0, ok: false, reason: 'error', detail});
}

// ---- input ----------------------------------------------------------------

function describeSource() {
  const words = t();
  const note = $('source-note');
  $('open-instead').hidden = page.source.kind !== 'pasted';
  if (page.source.kind === 'file') {
    note.textContent = words.fromFile(page.source.name, page.source.bytes.length);
    if (page.source.hidden) note.textContent += ' ' + words.fileHidden;
  } else if (page.source.kind === 'pasted') {
    note.textContent = words.pasted(page.source.bytes.length);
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

// A paste that would fill the box past its limit is checked without
// entering it; the note says so and offers the file picker.
function pasted(event) {
  const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
  const box = $('design');
  if (text.length + box.value.length - (box.selectionEnd - box.selectionStart) <= TEXTAREA_LIMIT) return;
  event.preventDefault();
  const whole = box.value.slice(0, box.selectionStart) + text + box.value.slice(box.selectionEnd);
  page.source = {kind: 'pasted', name: 'input.txt', bytes: new TextEncoder().encode(whole)};
  box.value = '';
  $('example').selectedIndex = -1;
  describeSource();
  requestCheck();
}

function edited() {
  $('example').selectedIndex = -1;
  // Text that came in past the limit by another way than a paste (dropped
  // on the box, say) leaves the box too, so that typing stays quick.
  const box = $('design');
  if (box.value.length > TEXTAREA_LIMIT) {
    page.source = {kind: 'pasted', name: 'input.txt', bytes: new TextEncoder().encode(box.value)};
    box.value = '';
    describeSource();
    requestCheck();
    return;
  }
  if (page.source.kind !== 'text') {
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

// The language kept from the last visit, else the browser's first one the
// page has, else English.
function firstLanguage() {
  const asked = new URLSearchParams(location.search).get('lang');
  if (LANGUAGES.includes(asked)) return asked;
  try {
    const kept = localStorage.getItem(STORED_LANGUAGE);
    if (LANGUAGES.includes(kept)) return kept;
  } catch {
    // No storage (some browsers on file://): the browser's language.
  }
  for (const tag of navigator.languages || [navigator.language || '']) {
    const base = String(tag).toLowerCase().split('-')[0];
    if (LANGUAGES.includes(base)) return base;
  }
  return 'en';
}

function applyLabels() {
  const words = t();
  document.documentElement.lang = page.language;
  for (const node of document.querySelectorAll('[data-text]')) {
    const value = words[node.dataset.text];
    if (typeof value === 'string') node.innerHTML = value;
  }
  for (const node of document.querySelectorAll('[data-label]')) node.setAttribute('aria-label', words[node.dataset.label]);
  for (const button of document.querySelectorAll('[data-language]')) {
    button.setAttribute('aria-pressed', String(button.dataset.language === page.language));
  }
  document.title = `fdpreserve – ${words.title}`;
  describeSource();
}

function setLanguage(language) {
  if (language === page.language && page.last) return;
  page.language = language;
  applyLabels();
  try {
    localStorage.setItem(STORED_LANGUAGE, language);
  } catch {
    // Storage may be off; the switch still works for this visit.
  }
  // A stopped check stays stopped: only its words change.
  if (page.last && page.last.reason === 'stopped' && !page.inFlight && !page.queued) {
    show(page.last);
    return;
  }
  // The answer's words are the module's: the same input is checked again
  // in the new language. A wait for it keeps no words of the other one.
  if (page.last) {
    $('dependencies').replaceChildren();
    $('warnings').replaceChildren();
    $('counts').textContent = '';
    clearJoin();
    $('verdict-text').textContent = '…';
    requestCheck(false);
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
  $('design').addEventListener('paste', pasted);
  $('design').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      requestCheck();
    }
  });
  $('check').addEventListener('click', () => requestCheck());
  $('stop').addEventListener('click', stopCheck);
  $('apply-repair').addEventListener('click', () => applyRepair(false));
  $('apply-key').addEventListener('click', () => applyRepair(true));
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    if (file) useFile(file);
    $('file').value = '';
  });
  $('open-instead').addEventListener('click', () => $('file').click());
  // The visible button stands for the hidden file input.
  $('file-label').addEventListener('click', () => $('file').click());
  document.body.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.body.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
  });
  document.body.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) useFile(file);
  });
  $('download').addEventListener('click', () => {
    if (page.last && page.last.ok) download(new Blob([page.last.output]), outputName('.out'));
  });
  $('download-json').addEventListener('click', () => {
    if (page.last && page.last.ok) download(page.last.reportBlob, outputName('.json'));
  });
  for (const button of document.querySelectorAll('[data-language]')) {
    button.addEventListener('click', () => setLanguage(button.dataset.language));
  }
  page.language = firstLanguage();
  applyLabels();
  if (typeof WebAssembly !== 'object') {
    cannotCheck(t().noWasm, 'noWasm');
    return;
  }
  $('status').textContent = t().loading;
  requestCheck();
  startRunner().then((started) => {
    if (started) sendQueued();
  });
}

document.addEventListener('DOMContentLoaded', init);
