// The scanner's worker, run before the program's own start-up code: each worker runs the program
// once. The page posts {files, input}: the files are written to the in-memory file system and
// input is what is typed at the prompt. The worker answers {output, status, records}: every byte
// the program wrote to standard output, its exit status, and the records of the symbols and marks
// of the file named `recordsOf`, as the same scanner makes them (null where this build has none);
// or {failure} if the program broke down.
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

let records = null; // the JSON Lines, taken before main

// The page finds each record by number: its places in arrays, its text (UTF-8) by line.
const symbolNames = [
  'intcon', 'realcon', 'charcon', 'stringt', 'notsy', 'plus', 'minus', 'times', 'idiv', 'rdiv',
  'imod', 'andsy', 'orsy', 'egl', 'neg', 'gtr', 'geg', 'lss', 'leg', 'lparent', 'rparent',
  'lbrack', 'rbrack', 'comma', 'semicolon', 'period', 'colon', 'becomes', 'constsy', 'typesy',
  'varsy', 'functionsy', 'procedursy', 'arraysy', 'recordsy', 'programsy', 'ident', 'beginsy',
  'ifsy', 'casesy', 'repeatsy', 'whilesy', 'forsy', 'endsy', 'elsesy', 'untilsy', 'ofsy', 'dosy',
  'tosy', 'downtosy', 'thensy',
];
const markKind = 255;

function recordTable(jsonLines) {
  const text = new TextEncoder().encode(jsonLines);
  let count = 0;
  for (let i = 0; i < text.length; ++i) if (text[i] === 10) ++count;
  if (text.length > 0 && text[text.length - 1] !== 10) ++count;
  const table = { text, starts: new Int32Array(count + 1), kind: new Uint8Array(count) };
  for (const key of ['offset', 'end', 'line', 'column', 'endLine', 'endColumn', 'number']) {
    table[key] = new Int32Array(count);
  }
  table.shown = new Uint8Array(count);
  const ordinal = new Map(symbolNames.map((name, i) => [name, i]));
  let start = 0;
  for (let i = 0; i < count; ++i) {
    let end = jsonLines.indexOf('\n', start);
    if (end < 0) end = jsonLines.length;
    const record = JSON.parse(jsonLines.slice(start, end));
    const mark = record.kind === 'mark';
    table.kind[i] = mark ? markKind : ordinal.get(record.symbol);
    table.offset[i] = record.offset;
    table.end[i] = mark ? record.offset : record.end_offset;
    table.line[i] = record.line;
    table.column[i] = record.column;
    table.endLine[i] = mark ? record.line : record.end_line;
    table.endColumn[i] = mark ? record.column : record.end_column;
    table.number[i] = mark ? record.number : 0;
    table.shown[i] = mark && record.shown ? 1 : 0;
    start = end + 1;
  }
  // Byte offsets of the lines in `text`, whose characters may take more than one byte each.
  for (let i = 0, line = 1; i < text.length && line <= count; ++i) {
    if (text[i] === 10) table.starts[line++] = i + 1;
  }
  table.starts[count] = text.length + (text.length > 0 && text[text.length - 1] !== 10 ? 1 : 0);
  return table;
}

Module.onExit = (status) => {
  const written = output.slice(0, outputLength).buffer;
  self.postMessage({ output: written, status, records: records !== null }, [written]);
  // The listing first; then its records, which take longer to read.
  if (records === null) return;
  try {
    const table = recordTable(records);
    const buffers = Object.values(table).map((array) => array.buffer);
    self.postMessage({ records: table }, buffers);
  } catch (error) {
    self.postMessage({ recordsFailure: String(error) });
  }
};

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
  input = data.input;
  // Before main: the runtime ends with it.
  if (data.recordsOf && typeof Module._pascals_page_records === 'function') {
    records = Module.ccall('pascals_page_records', 'string', ['string'], [data.recordsOf]);
  }
  const stdout = Module.FS.getStream(1);
  stdout.stream_ops = Object.assign({}, stdout.stream_ops, { write: takeOutput });
  Module.callMain([]);
};
