// The worker's client: each run of the program is a worker of its own. The source is
// written to the worker's in-memory file system as source.pas and that name is typed at the
// prompt, then Enter after the closing message: the output is the console program's for that
// file, byte for byte. Another worker makes the same scanner's records of the source.
import { describeBytes, encodeSource, latin1ToBytes } from './encodings.mjs';
import { exitMeaning, outputReader } from './output.mjs';
import { $, state } from './state.mjs';
import { workerAddress } from './program.mjs';
import { afterFrame, render } from './view.mjs';
import { checkLinks, hoverEnded, linkRecords } from './links.mjs';
import { compareListed } from './compare.mjs';

export const sourceName = 'source.pas';
const typedInput = latin1ToBytes(`${sourceName}\r\n\r\n`);
const output = $('output');
const exitLine = $('exit');
const statusLine = $('status');

// Runs the program on `files` ([name, bytes] pairs) with `input` typed at the console, and shows
// its listing, then calls `done`; meanwhile another worker makes the records of `recordsOf`, for
// the listing to be linked by. A run still in progress is abandoned.
export function startRun(files, input, done = () => {}, recordsOf = null) {
  for (const old of state.workers) old.terminate();
  state.workers = [];
  statusLine.textContent = 'Listing…';
  let shown = null;
  let records; // undefined until they come
  const link = () => {
    if (shown && records) shown.records(records);
  };
  const start = (message, answered) => {
    const run = new Worker(workerAddress);
    state.workers.push(run);
    run.onmessage = ({ data }) => {
      setTimeout(() => run.terminate());
      answered(data);
    };
    run.onerror = (event) => {
      run.terminate();
      showBreakdown(`The scanner could not run: ${event.message}`);
    };
    run.postMessage(message);
  };
  start({ files, input }, (data) => {
    if (data.failure !== undefined) {
      showBreakdown(`The scanner broke down: ${data.failure}`);
      return;
    }
    shown = showRun(new Uint8Array(data.output), data.text, data.status, done);
    link();
  });
  if (recordsOf) {
    start({ files, recordsOf }, (data) => {
      records = data.records;
      if (records) link();
      else statusLine.textContent += `; no records of the symbols: ${data.failure}`;
    });
  }
}

// The bytes of the editor's text.
export function editorSource() {
  const doc = state.editor.doc();
  return encodeSource(doc.toString(), state.editor.ends()).bytes;
}

// Lists the editor's text now.
export function listEditor() {
  clearTimeout(state.typingTimer);
  state.typingTimer = 0;
  const doc = state.editor.doc();
  listSource(encodeSource(doc.toString(), state.editor.ends()), state.editor.ends(), doc.length);
}

// Lists `bytes`, whose text (`length` code units long, with line ends `ends`) the editor shows
// or is about to: `map` ties its bytes to the editor's positions.
export function listSource({ bytes, map }, ends, length) {
  state.running = { bytes, map, since: state.editor.ChangeSet.empty(length) };
  $('source-facts').textContent = `The listing is made from ${describeBytes(bytes, ends)}`;
  const source = state.running;
  startRun([[sourceName, bytes]], typedInput, () => listingShown(source), sourceName);
}

function listingShown(source) {
  const waiting = state.afterListing;
  state.afterListing = [];
  for (const action of waiting) action(source);
  compareListed();
}

// A run that gave no listing leaves none shown, nor one to download: the last one was another
// source's.
function showBreakdown(message) {
  state.listed = null;
  state.latestShown = null;
  ++state.renderToken;
  output.replaceChildren();
  exitLine.textContent = '';
  statusLine.textContent = message;
  state.editor.setMarks('errors', []);
}

// The output (read as text in the worker) is read line by line once a frame has been painted, and
// the listing put on the page from there: a large listing takes a while to read.
function showRun(bytes, text, status, done) {
  const source = state.running;
  state.running = null;
  const shown = { output: bytes, status, source, records: null };
  state.latestShown = shown;
  state.listed = source ? shown : null;
  state.current = null;
  hoverEnded();
  // Resolves, once the listing has begun to be put on the page, to {finished}: the promise of its
  // names' count once it is all there.
  const started = new Promise((resolve) => {
    afterFrame(() => {
      if (state.latestShown !== shown) return;
      let count = 0;
      const each = (line) => (count += line.kind === 'listed');
      const finished = render(outputReader(text, status), each, () => {
        if (source) ctrlZNote(source, count);
        statusLine.textContent = `${count} lines listed; exit status ${status}`;
        done();
      });
      resolve({ finished });
      exitLine.textContent = `exit status ${status}: ${exitMeaning(status)}`;
      exitLine.classList.toggle('failed', status !== 0);
    });
  });
  // The names and marks are linked as soon as the records come, the listing's lines still coming.
  return {
    records(table) {
      started.then(({ finished }) => {
        if (state.listed !== shown) return;
        linkRecords(shown, table);
        finished.then((names) => state.listed === shown && checkLinks(shown, names));
      });
    },
  };
}

// A Ctrl-Z at the start of a line ends the source there; the listing says nothing of it.
function ctrlZNote(source, count) {
  const { map, bytes } = source;
  if (count >= map.count) return;
  const at = map.startByte[count];
  if (bytes[at] !== 26) return;
  exitLine.textContent +=
    `. The source ends at line ${count}: a Ctrl-Z (byte 26) at the start of a line ends it, ` +
    `so the ${map.count - count} lines from there are not scanned.`;
}

