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

Module.onExit = (status) => {
  const written = output.slice(0, outputLength);
  // The page reads the output as text, one character per byte: read here, off its thread.
  const text = bytesToLatin1(written);
  self.postMessage({ output: written.buffer, text, status }, [written.buffer]);
};

// The records of `path`, as a table (recordTable and its names are given by the page with the
// worker's text), or null where this build makes none.
function postRecords(path) {
  if (typeof Module._pascals_page_records !== 'function') {
    self.postMessage({ records: null });
    return;
  }
  try {
    const table = recordTable(Module.ccall('pascals_page_records', 'string', ['string'], [path]));
    self.postMessage({ records: table }, Object.values(table).map((array) => array.buffer));
  } catch (error) {
    self.postMessage({ recordsFailure: String(error) });
  }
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
  if (data.recordsOf) {
    postRecords(data.recordsOf);
    return;
  }
  input = data.input;
  const stdout = Module.FS.getStream(1);
  stdout.stream_ops = Object.assign({}, stdout.stream_ops, { write: takeOutput });
  Module.callMain([]);
};
