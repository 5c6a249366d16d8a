// What the web tests and the benchmark share: where the build is, a run of the WebAssembly
// program under node, and a headless Chromium.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const vm = require('node:vm');

const root = path.resolve(__dirname, '../..');
const build = path.resolve(process.env.PASCALS_WEB_BUILD || path.join(root, 'build/web'));
const program = path.join(build, 'pascals-scan.js');
const site = path.join(build, 'site');

// Runs the program in `directory` with standard input holding `input` and standard output
// written to a file, as a console run would: its exit status and every byte it wrote.
function runProgram(directory, input) {
  const io = fs.mkdtempSync(path.join(os.tmpdir(), 'pascals-web-io-'));
  try {
    fs.writeFileSync(path.join(io, 'stdin'), input);
    const stdin = fs.openSync(path.join(io, 'stdin'), 'r');
    const stdout = fs.openSync(path.join(io, 'stdout'), 'w');
    // Debian's emscripten loads the wasm from its file only without node's fetch.
    const run = spawnSync(process.execPath, ['--no-experimental-fetch', program], {
      cwd: directory,
      stdio: [stdin, stdout, 'inherit'],
    });
    fs.closeSync(stdin);
    fs.closeSync(stdout);
    if (run.error) throw run.error;
    return { status: run.status, output: fs.readFileSync(path.join(io, 'stdout')) };
  } finally {
    fs.rmSync(io, { recursive: true, force: true });
  }
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium not found: put it on PATH or name it in CHROMIUM');
}

// Headless Chromium, without the background traffic that a closed network refuses. The sandbox
// stays on but where it cannot: for root.
async function launchChromium() {
  const { chromium } = require('playwright-core');
  return chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: !(process.getuid && process.getuid() === 0),
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

const pageAddress = `file://${path.join(site, 'index.html')}`;

// The page's modules as built (with the one made from the scanner's list of symbols), for the
// tests under node.
const pageModule = (name) => import(path.join(build, 'web/page', name));

// One of the page's worker programs (site/scanner.js, or site/judging.js) run under node as the
// page runs it in a worker, on `message`: resolves to its answer.
function runScannerWorker(message, module = 'scanner') {
  const text = fs.readFileSync(path.join(site, `${module}.js`), 'utf8');
  return new Promise((resolve) => {
    const self = { location: { href: 'blob:' }, postMessage: resolve };
    const globals = { self, importScripts() {}, atob, WebAssembly, TextEncoder, TextDecoder };
    vm.runInContext(`${text}\n${module}Worker()`, vm.createContext(globals));
    self.onmessage({ data: message });
  });
}

// The page's comparison, by its scanner under node, of `received` with the console program's
// output for `source` (bytes both): the worker's answer, the first difference's fields and
// every difference in `differences`.
async function comparePageScanner(source, received) {
  const answer = await runScannerWorker({ files: [], compare: { source, received } }, 'judging');
  if (answer.failure !== undefined) throw new Error(answer.failure);
  return answer.difference;
}

// The page's scanner on `source` as source.pas: its output and exit status, and its records in
// the JSON Lines program's form.
async function runPageScanner(source) {
  const files = [['source.pas', source]];
  const run = await runScannerWorker({ files, input: Buffer.from('source.pas\r\n\r\n') });
  if (run.failure !== undefined) throw new Error(run.failure);
  const { records: table } = await runScannerWorker({ files, recordsOf: 'source.pas' });
  const { recordAt } = await pageModule('records.mjs');
  const records = Array.from(table.kind, (_, i) => recordAt(table, i));
  return { output: Buffer.from(run.output), status: run.status, records };
}

// The program's run on a file holding `source`, its name typed at the prompt and Enter after the
// closing message, as the page runs it.
function runOnSource(source) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pascals-web-source-'));
  try {
    fs.writeFileSync(path.join(work, 'source.pas'), source);
    return runProgram(work, Buffer.from('source.pas\r\n\r\n'));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// The JSON Lines program of a native build (tests/web/run builds it in build/symbols), or the one
// PASCALS_SYMBOLS names: the records the page's are checked against.
const symbolsProgram = path.resolve(
  process.env.PASCALS_SYMBOLS || path.join(root, 'build/symbols/pascals-symbols'),
);

function symbolRecords(source) {
  const run = spawnSync(symbolsProgram, [], { input: source, maxBuffer: 1 << 30 });
  if (run.error) throw run.error;
  if (run.status !== 0) throw new Error(`pascals-symbols: exit status ${run.status}`);
  return run.stdout.toString('utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// A page of its own in `browser`, 1280 x 800 unless `options` say otherwise, that keeps the
// errors its scripts throw in page.errors.
async function newPage(browser, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  return page;
}

const rendered = () => Number(document.getElementById('output')?.dataset.rendered || 0);
const linked = () => Number(document.getElementById('output')?.dataset.linked || 0);

// A page of its own opened at the page's address with `hash`, once its first listing is shown.
async function freshPage(browser, { hash = '', ...options } = {}) {
  const page = await newPage(browser, options);
  await page.goto(pageAddress + hash);
  await page.waitForFunction(`(${rendered})() > 0`);
  return page;
}

// Opens `source` (bytes) as the file `name`, and waits until its listing is shown and linked.
async function openSource(page, source, name = 'fixture.pas') {
  const done = await page.evaluate(rendered);
  await page.setInputFiles('#file', { name, mimeType: 'text/plain', buffer: Buffer.from(source) });
  await page.waitForFunction(`(${rendered})() > ${done}`);
  await page.waitForFunction(`(${linked})() === (${rendered})()`);
}

// The text of the editor's elements that match `selector`, as drawn, a place at a line end (where
// there is no character to mark) as '|'.
const drawnIn = (page, selector) =>
  page.$$eval(`.cm-content ${selector}`, (all) =>
    all.map((element) => (element.classList.contains('cm-place') ? '|' : element.textContent)),
  );

// What the editor paints for the symbol or mark in hand (kind 'current' or 'mark', or 'literal'
// for the literal a mark concerns): the text under each of its highlights, a place at a line end
// as '|'.
const drawnCurrent = (page, kinds = ['current', 'mark']) =>
  page.evaluate((kinds) => {
    const found = [];
    for (const kind of kinds) {
      for (const range of CSS.highlights.get(`editor-${kind}`) || []) found.push(range.toString());
      for (const place of document.querySelectorAll(`.cm-content .cm-place.cm-${kind}`)) found.push('|');
    }
    return found;
  }, kinds);

// The listing as shown: every output line, each ended as the program ends it.
async function shown(page) {
  const text = await page.$$eval('#output .chunk > div', (lines) =>
    lines.map((line) => `${line.textContent}\r\n`).join(''),
  );
  return Buffer.from(text, 'latin1');
}

// The listing downloaded with the page's button: its file name and bytes.
async function downloaded(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

const comparedCount = () => Number(document.getElementById('compare-result').dataset.compared || 0);

// Runs `action` and waits until the comparison it starts is shown.
async function comparedAfter(page, action) {
  const done = await page.evaluate(comparedCount);
  await action();
  await page.waitForFunction(`(${comparedCount})() > ${done}`);
}

// A page of its own with `source` listed and the comparison's panel open.
async function comparingPage(browser, source, options = {}) {
  const page = await freshPage(browser, options);
  await openSource(page, source);
  await page.click('#compare summary');
  return page;
}

// `text` pasted into the comparison's text area, or `bytes` opened as the output file, and the
// comparison shown.
const pasteOutput = (page, text) => comparedAfter(page, () => page.fill('#compare-text', text));

const openOutput = (page, bytes, name = 'out.txt') =>
  comparedAfter(page, () =>
    page.setInputFiles('#compare-file', { name, mimeType: 'text/plain', buffer: bytes }),
  );

module.exports = {
  comparedAfter,
  comparingPage,
  pasteOutput,
  openOutput,
  shown,
  downloaded,
  drawnCurrent,
  drawnIn,
  pageModule,
  freshPage,
  openSource,
  runPageScanner,
  comparePageScanner,
  symbolRecords,
  root,
  build,
  program,
  site,
  pageAddress,
  runProgram,
  runOnSource,
  launchChromium,
  newPage,
};
