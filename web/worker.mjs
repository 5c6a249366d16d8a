// The scanner's worker, bundled and run before the program's own start-up code (Module and
// HEAPU8 are the program's): each worker runs the program once. The page posts {files, input}:
// the files are written to the in-memory file system and input is what is typed at the prompt;
// the worker answers {output, text, status}: every byte the program wrote to standard output, the
// same read as text, and its exit status; or {failure} if the program broke down. Posted
// {files, recordsOf}, it answers {records}: the table of the symbols and marks of the file named
// `recordsOf` (see records.mjs), as the same scanner makes them. Posted {compare: {source,
// received}} (bytes both), or {compare: {source, pasted}} (a text), it answers {difference,
// answers}: how `received` (or each reading of `pasted`) differs from the console program's
// output for `source`, by the judge's comparison (see compare.mjs): the verdict, the first
// difference's fields, the count of differences and their faults (see faults.mjs). Posted {cases: {count,
// seed}}, it answers {cases}: the practice set's cases; posted {judge: [{source, received,
// report}]}, {answers, rules}: each output judged, and every fault's rule, against the listing of its source or, for report >
// 0, against that run-time error report. The last three are the judging module's (judging.js).
import { bytesToLatin1, latin1ToBytes, pastedBytes, pastedLatin1 } from './encodings.mjs';
import { faultGroups } from './faults.mjs';
import { listedLinesShared } from './output.mjs';

const keptPerFault = 200; // the differences of a fault handed to the page

Module.noInitialRun = true;

let input = new Uint8Array(0);
let inputTaken = 0;
let output = new Uint8Array(1 << 16);
let outputLength = 0;

Module.stdin = () => (inputTaken < input.length ? input[inputTaken++] : null);

// Each write request on standard output is copied here as it is made. (emscripten's device for
// an output callback notes the time at every request, which costs more than all the rest.)
function takeOutput(stream, buffer, offset, length) {
  if (outputLength + length > output.length) {
    const grown = new Uint8Array(2 * (outputLength + length));
    grown.set(output.subarray(0, outputLength));
    output = grown;
  }
  output.set(buffer.subarray(offset, offset + length), outputLength);
  outputLength += length;
  return length;
}

Module.onExit = (status) => {
  const written = output.slice(0, outputLength);
  // The page reads the output as text, one character per byte: read here, off its thread.
  const text = bytesToLatin1(written);
  self.postMessage({ output: written.buffer, text, status }, [written.buffer]);
};

// The columns of the module's record table, in its order, each with its type.
const columnTypes = {
  kind: Uint8Array,
  offset: Int32Array,
  end: Int32Array,
  line: Int32Array,
  column: Int32Array,
  endLine: Int32Array,
  endColumn: Int32Array,
  value: Int32Array,
  real: Float64Array,
  flag: Uint8Array,
  textStart: Int32Array,
};

// The records of `path`, each column copied out of the module's memory into an array of its own.
function postRecords(path) {
  const at = Module.ccall('pascals_page_records', 'number', ['string'], [path]) >> 2;
  const header = new Uint32Array(HEAPU8.buffer);
  const [count, textLength, status] = header.subarray(at, at + 3);
  const table = { status };
  Object.entries(columnTypes).forEach(([name, Type], k) => {
    const length = name === 'textStart' ? count + 1 : count;
    table[name] = new Type(HEAPU8.buffer, header[at + 3 + k], length).slice();
  });
  table.text = HEAPU8.slice(header[at + 14], header[at + 14] + textLength);
  const buffers = Object.values(table).flatMap((column) => column.buffer || []);
  self.postMessage({ records: table }, buffers);
}

// Bytes copied into the module's memory, for the caller to free.
function bytesIn(bytes) {
  const at = Module._malloc(Math.max(1, bytes.length));
  HEAPU8.set(bytes, at);
  return at;
}

// The module's answer at `at`, a JSON object of printable ASCII ended by a NUL whose bytes are
// its strings' code units, read and released.
function takeJson(at) {
  if (!at) throw new Error('no memory for the judging');
  const json = bytesToLatin1(HEAPU8.subarray(at, HEAPU8.indexOf(0, at)));
  Module._free(at);
  return JSON.parse(json);
}

// The line end of each output line in `bytes` that a difference falls on: 'CR LF', 'LF', 'CR'
// (a CR not before LF ends no line of the comparison's, so it shows only as the last byte) or
// '' where the output ends without one; found in one pass over the bytes.
function lineEnds(bytes, differences) {
  const wanted = differences.map((difference) => difference.output_line);
  const ends = new Map();
  let line = 1;
  let next = 0;
  const sorted = [...new Set(wanted)].sort((a, b) => a - b);
  for (let at = 0; next < sorted.length && at <= bytes.length; ++line) {
    const lf = bytes.indexOf(10, at);
    const end = lf < 0 ? bytes.length : lf;
    if (line === sorted[next]) {
      ends.set(line, lf < 0 ? '' : end > at && bytes[end - 1] === 13 ? 'CR LF' : 'LF');
      ++next;
    }
    if (lf < 0) break;
    at = lf + 1;
  }
  for (const difference of differences) difference.received_end = ends.get(difference.output_line) ?? '';
}

// The module's comparison of `received` with the console program's output for `source`: its
// answer, a JSON object of printable ASCII ended by a NUL whose bytes are its strings' code units,
// with the line end of each received line that differs.
function comparison(sourceAt, sourceLength, received, report = 0) {
  const receivedAt = bytesIn(received);
  const types = ['number', 'number', 'number', 'number', 'number'];
  const args = [sourceAt, sourceLength, receivedAt, received.length, report];
  const at = Module.ccall('pascals_page_compare', 'number', types, args);
  Module._free(receivedAt);
  const { differences, ...answer } = takeJson(at);
  answer.count = differences.length;
  answer.faults = faultGroups(differences, keptPerFault);
  lineEnds(received, answer.faults.flatMap((group) => group.differences));
  return answer;
}

// The readings of a pasted text: its characters as UTF-8, as the editor writes them, and, for a
// source with bytes above 127 where that differs, one byte each (ISO 8859-1, as the listing shows
// its bytes); each line ended by CR LF.
function pastedReadings(text, highBytes) {
  const readings = [{ bytes: pastedBytes(text), reading: 'utf-8' }];
  const latin1 = highBytes ? pastedLatin1(text) : null;
  if (latin1 && latin1.length !== readings[0].bytes.length) readings.push({ bytes: latin1, reading: 'latin1' });
  return readings;
}

// An output compared with the console program's output for `source`: `received`, its bytes, or
// `pasted`, a text read in each of its readings; with `expected` (that output) the count of each
// reading's listed lines that are this source's. The answers in the readings' order, each with
// its reading, its count of bytes and whether the source has bytes above 127.
function postDifference({ source, received, pasted, expected }) {
  const highBytes = source.some((byte) => byte > 0x7f);
  const readings = pasted === undefined ? [{ bytes: received, reading: 'bytes' }] : pastedReadings(pasted, highBytes);
  const sourceAt = bytesIn(source);
  const answers = readings.map(({ bytes, reading }) => ({
    ...comparison(sourceAt, source.length, bytes),
    reading,
    length: bytes.length,
    highBytes,
  }));
  Module._free(sourceAt);
  if (expected) {
    const expectedText = bytesToLatin1(expected);
    readings.forEach(({ bytes }, k) => {
      answers[k].listedLines = listedLinesShared(expectedText, bytesToLatin1(bytes));
    });
  }
  self.postMessage({ difference: answers[0], answers });
}

// The practice set's cases: the error cases and `count` generated ones of `seed`, each source and
// what is typed for it as bytes.
function postCases({ count, seed }) {
  const made = takeJson(Module.ccall('pascals_page_cases', 'number', ['number', 'number'], [count, seed]));
  const cases = made.map((c) => ({ ...c, input: latin1ToBytes(c.input), source: latin1ToBytes(c.source) }));
  self.postMessage({ cases }, cases.flatMap((c) => [c.input.buffer, c.source.buffer]));
}

// Each of a practice set's outputs judged: {source, received, report} each, answered in order.
function postJudged(outputs) {
  const answers = outputs.map(({ source, received, report }) => {
    const sourceAt = bytesIn(source);
    const answer = comparison(sourceAt, source.length, received, report);
    Module._free(sourceAt);
    return answer;
  });
  const rules = takeJson(Module.ccall('pascals_page_faults', 'number', [], []));
  self.postMessage({ answers, rules });
}

Module.onAbort = (what) => self.postMessage({ failure: String(what) });

const runtimeReady = new Promise((resolve) => {
  Module.onRuntimeInitialized = resolve;
});

self.onmessage = async ({ data }) => {
  await runtimeReady;
  for (const [name, bytes] of data.files) {
    const slash = name.lastIndexOf('/');
    if (slash > 0) Module.FS.mkdirTree(name.slice(0, slash));
    Module.FS.writeFile(name, bytes);
  }
  if (data.compare) {
    postDifference(data.compare);
    return;
  }
  if (data.cases) {
    postCases(data.cases);
    return;
  }
  if (data.judge) {
    postJudged(data.judge);
    return;
  }
  if (data.recordsOf) {
    postRecords(data.recordsOf);
    return;
  }
  input = data.input;
  const stdout = Module.FS.getStream(1);
  stdout.stream_ops = Object.assign({}, stdout.stream_ops, { write: takeOutput });
  Module.callMain([]);
};
