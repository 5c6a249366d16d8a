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

// The page's own scanner (site/scanner.js) run under node as the page runs it in a worker: the
// files written, `input` typed, and the records of `recordsOf` asked for. Resolves to the
// output's bytes, the exit status and the records' JSON Lines (null when none were made).
function runPageScanner(files, input, recordsOf = null) {
  const listing = require(path.join(root, 'web/listing.js'));
  const text = fs.readFileSync(path.join(site, 'scanner.js'), 'utf8');
  return new Promise((resolve, reject) => {
    let result = null;
    const self = {
      location: { href: 'blob:' },
      postMessage(message) {
        if (message.failure !== undefined || message.recordsFailure !== undefined) {
          reject(new Error(message.failure ?? message.recordsFailure));
        } else if (message.output !== undefined) {
          result = { output: Buffer.from(message.output), status: message.status, records: null };
          if (!message.records) resolve(result);
        } else {
          const { text: lines } = message.records;
          resolve({ ...result, records: Buffer.from(lines).toString('utf8') });
        }
      },
    };
    const { symbolNames, markKind, recordTable, bytesToLatin1 } = listing;
    const globals = { self, importScripts() {}, atob, WebAssembly, TextEncoder, TextDecoder };
    const context = vm.createContext({ ...globals, symbolNames, markKind, recordTable, bytesToLatin1 });
    vm.runInContext(`${text}\nscannerWorker()`, context);
    self.onmessage({ data: { files, input, recordsOf } });
  });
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

// For a page whose scanner makes no records yet: an init script that gives each run the records
// `window.testRecords` holds (JSON Lines), read into a table in a worker of their own and posted
// after the listing, as the scanner's worker would.
function recordsFromTest() {
  const RealWorker = window.Worker;
  const reader = () => {
    const text = `const symbolNames = ${JSON.stringify(symbolNames)};\nconst markKind = ${markKind};\n` +
      `${recordTable}\nonmessage = ({ data }) => { const table = recordTable(data); ` +
      'postMessage(table, Object.values(table).map((array) => array.buffer)); };';
    return new RealWorker(URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
  };
  window.Worker = class extends RealWorker {
    set onmessage(handler) {
      super.onmessage = (event) => {
        const lines = window.testRecords;
        if (event.data.output === undefined || typeof lines !== 'string' || event.data.records) {
          handler(event);
          return;
        }
        handler({ data: { ...event.data, records: true } });
        const read = reader();
        read.onmessage = ({ data }) => {
          read.terminate();
          handler({ data: { records: data } });
        };
        read.postMessage(lines);
      };
    }
  };
}

// The JSON Lines program of a native build (tests/web/run builds it in build/symbols), or the one
// PASCALS_SYMBOLS names: the records of the same scanner, for a page whose scanner makes none.
const symbolsProgram = path.resolve(
  process.env.PASCALS_SYMBOLS || path.join(root, 'build/symbols/pascals-symbols'),
);

function symbolRecords(source) {
  const run = spawnSync(symbolsProgram, [], { input: source, maxBuffer: 1 << 30 });
  if (run.error) throw run.error;
  if (run.status !== 0) throw new Error(`pascals-symbols: exit status ${run.status}`);
  return run.stdout.toString('utf8');
}

// Whether the page's scanner makes its own records.
const scannerMakesRecords = () =>
  fs.readFileSync(path.join(site, 'scanner.js'), 'latin1').includes('Module["_pascals_page_records"]');

module.exports = {
  runPageScanner,
  recordsFromTest,
  symbolRecords,
  scannerMakesRecords,
  root,
  build,
  program,
  site,
  pageAddress,
  runProgram,
  runOnSource,
  launchChromium,
};
