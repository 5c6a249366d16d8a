// The page: the source in an editor, the program run on it in a worker as one types, and the
// listing shown as the program writes it. The source is written to the worker's in-memory file
// system as source.pas and that name is typed at the prompt, then Enter after the closing
// message: the output is the console program's for that file, byte for byte.
'use strict';

const sourceName = 'source.pas';
const typedInput = latin1ToBytes(`${sourceName}\r\n\r\n`);
const typingPause = 150; // ms without typing before the source is listed again
const chunkLines = 500; // output lines put on the page at a time
const sliceTime = 12; // ms of rendering before the page gives way to input
const maxAddressLength = 2000000; // the longest address Chromium keeps is 2 MiB
const largeSource = 100000; // bytes from which the editor shows a new source after its listing

const $ = (id) => document.getElementById(id);
const editor = $('editor');
const gutter = $('gutter');
const lineNumbers = $('line-numbers');
const output = $('output');
const exitLine = $('exit');
const statusLine = $('status');

// Each run is a worker of its own, started from the scanner's text: a page opened from disk may
// not start a worker from a file.
const workerAddress = URL.createObjectURL(
  new Blob([`(${scannerWorker})()`], { type: 'text/javascript' }),
);

let lineEnds = 'crlf';
let fileName = sourceName;
let lastRun = null; // {output, status} of the listing shown
let worker = null; // the run in progress
let typingTimer = 0;
let renderToken = 0;
let downloadAddress = '';
let editorLines = 1;
let pendingText = null; // the text of a source listed before the editor shows it

// Runs the program on `files` ([name, bytes] pairs) with `input` typed at the console, and shows
// its listing, then calls `listed`; a run still in progress is abandoned.
function startRun(files, input, listed = () => {}) {
  if (worker) worker.terminate();
  const run = new Worker(workerAddress);
  worker = run;
  statusLine.textContent = 'Listing…';
  const finish = () => {
    run.terminate();
    if (worker === run) worker = null;
  };
  run.onmessage = ({ data }) => {
    finish();
    if (data.failure !== undefined) {
      showBreakdown(`The scanner broke down: ${data.failure}`);
      return;
    }
    showRun(new Uint8Array(data.output), data.status, listed);
  };
  run.onerror = (event) => {
    finish();
    showBreakdown(`The scanner could not run: ${event.message}`);
  };
  run.postMessage({ files, input });
}

function listSource(bytes) {
  startRun([[sourceName, bytes]], typedInput, () => setTimeout(() => keepInAddress(bytes)));
}

// A run that gave no listing leaves none shown, nor one to download: the last one was another
// source's.
function showBreakdown(message) {
  lastRun = null;
  ++renderToken;
  output.replaceChildren();
  exitLine.textContent = '';
  fillEditor();
  statusLine.textContent = message;
}

function showRun(bytes, status, listed) {
  lastRun = { output: bytes, status };
  const { lines } = readOutput(bytesToLatin1(bytes), status);
  const count = lines.filter((line) => line.kind === 'listed').length;
  render(lines, listed);
  exitLine.textContent = `exit status ${status}: ${exitMeaning(status)}`;
  exitLine.classList.toggle('failed', status !== 0);
  statusLine.textContent = `${count} lines listed; exit status ${status}`;
}

const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
const escapeHtml = (text) => text.replace(/[&<>"]/g, (character) => escapes[character]);

function markHtml(line, mark) {
  const meaning = markMeanings[mark.number] || `error ${mark.number}`;
  const place = `line ${line.line}, column ${mark.column}`;
  return (
    `<button type="button" class="mark" data-line="${line.line}" data-column="${mark.column}"` +
    ` title="${mark.number}: ${escapeHtml(meaning)}"` +
    ` aria-label="mark ${mark.number} at ${place}: ${escapeHtml(meaning)}">` +
    `${escapeHtml(line.text.slice(mark.start, mark.end))}</button>`
  );
}

function lineHtml(line) {
  const text = line.text;
  if (line.kind === 'listed') {
    return `<div class="listed" data-line="${line.line}">${escapeHtml(text)}</div>`;
  }
  if (line.kind !== 'names' || line.marks.length === 0) {
    return `<div class="${line.kind}">${escapeHtml(text)}</div>`;
  }
  const opener = text.indexOf(' ****');
  let html = `${escapeHtml(text.slice(0, opener))}<span class="opener"> ****</span>`;
  let end = opener + 5;
  for (const mark of line.marks) {
    html += escapeHtml(text.slice(end, mark.start)) + markHtml(line, mark);
    end = mark.end;
  }
  return `<div class="names">${html}${escapeHtml(text.slice(end))}</div>`;
}

// The first lines at once, the rest a slice at a time once they are painted, so that the page keeps
// answering; then a new source into the editor, and `done`.
function render(lines, done) {
  const token = ++renderToken;
  output.replaceChildren();
  let next = 0;
  const addChunk = () => {
    const end = Math.min(next + chunkLines, lines.length);
    const chunk = document.createElement('div');
    chunk.className = 'chunk';
    chunk.style.setProperty('--lines', end - next);
    chunk.innerHTML = lines.slice(next, end).map(lineHtml).join('');
    output.append(chunk);
    next = end;
  };
  const addSlice = () => {
    if (token !== renderToken) return;
    const until = performance.now() + sliceTime;
    while (next < lines.length && performance.now() < until) addChunk();
    if (next < lines.length) {
      setTimeout(addSlice);
      return;
    }
    // Once the last lines are painted.
    requestAnimationFrame(() =>
      setTimeout(() => {
        if (token !== renderToken) return;
        fillEditor();
        done();
        output.dataset.rendered = token;
      }),
    );
  };
  addChunk();
  requestAnimationFrame(() => setTimeout(addSlice));
}

// Numbers for the lines in view only: a large source would take long to number whole.
function updateGutter() {
  const lineHeight = parseFloat(getComputedStyle(editor).lineHeight);
  const first = Math.floor(editor.scrollTop / lineHeight);
  const last = Math.min(editorLines, first + Math.ceil(editor.clientHeight / lineHeight) + 1);
  const numbers = [];
  for (let line = first; line < last; ++line) numbers.push(line);
  lineNumbers.textContent = numbers.join('\n');
  lineNumbers.style.transform = `translateY(${first * lineHeight - editor.scrollTop}px)`;
  gutter.style.minWidth = `calc(${Math.max(3, String(editorLines).length)}ch + 16px)`;
}

function countEditorLines() {
  const text = editor.value;
  editorLines = 1;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) ++editorLines;
  updateGutter();
}

// The kinds of line end that `bytes` holds, in the order they first come.
function lineEndKinds(bytes) {
  const kinds = new Set();
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 13 && bytes[i + 1] === 10) {
      kinds.add('CR LF');
      ++i;
    } else if (bytes[i] === 13) {
      kinds.add('CR');
    } else if (bytes[i] === 10) {
      kinds.add('LF');
    }
  }
  return kinds.size > 0 ? `line ends ${[...kinds].join(', ')}` : 'no line end';
}

function describeSource(bytes) {
  $('source-facts').textContent = `${bytes.length} bytes; ${lineEndKinds(bytes)}.`;
}

// The source's bytes are kept in the address, so that a link to the page shows this listing. A
// long address keeps the browser busy for a while (0.7 s for 1 MB), so it is set after the listing.
function keepInAddress(bytes) {
  const address = `#src=${base64urlEncode(bytes)}`;
  const fits = address.length <= maxAddressLength;
  history.replaceState(null, '', fits ? address : location.pathname + location.search);
  if (!fits) statusLine.textContent = 'This source is too large to keep in the address.';
}

function editorSource() {
  return textToSource(editor.value, lineEnds);
}

function listEditor() {
  clearTimeout(typingTimer);
  const bytes = editorSource();
  describeSource(bytes);
  listSource(bytes);
}

// A large source is listed before the editor shows it: the browser takes longer to lay out a
// large source in the editor (0.8 s for 1 MB) than to scan it and show its listing.
function setSource(bytes, name) {
  const shown = sourceToText(bytes);
  lineEnds = shown.lineEnds;
  pendingText = shown.text;
  fileName = name;
  $('source-name').textContent = name;
  describeSource(bytes);
  listSource(bytes);
  if (bytes.length < largeSource) {
    fillEditor();
  } else {
    editor.value = '';
    editor.readOnly = true;
    countEditorLines();
  }
}

function fillEditor() {
  if (pendingText === null) return;
  editor.value = pendingText;
  pendingText = null;
  editor.readOnly = false;
  editor.scrollTop = 0;
  countEditorLines();
}

function sourceFromAddress() {
  const match = /^#src=(.*)$/.exec(location.hash);
  return match ? base64urlDecode(match[1]) : null;
}

// Puts the editor's cursor at listed line `line`, stored position `position`.
function jumpTo(line, position) {
  fillEditor();
  const text = editor.value;
  const offset = textOffsetOf(text, lineEnds, sourceOffsetOf(editorSource(), line, position));
  // The editor scrolls to a cursor placed before it takes the focus; the line is then centred.
  editor.blur();
  editor.setSelectionRange(offset, offset);
  editor.focus();
  let row = 0;
  for (let at = text.indexOf('\n'); at >= 0 && at < offset; at = text.indexOf('\n', at + 1)) ++row;
  const lineHeight = parseFloat(getComputedStyle(editor).lineHeight);
  editor.scrollTop = Math.max(0, (row + 0.5) * lineHeight - editor.clientHeight / 2);
}

editor.addEventListener('input', () => {
  countEditorLines();
  clearTimeout(typingTimer);
  typingTimer = setTimeout(listEditor, typingPause);
});
editor.addEventListener('scroll', updateGutter);
window.addEventListener('resize', updateGutter);

// Tab inserts a tab; after Escape, Tab moves on as anywhere else.
let leaving = false;
editor.addEventListener('keydown', (event) => {
  if (['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return;
  const plainTab =
    event.key === 'Tab' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
  if (plainTab && !leaving) {
    event.preventDefault();
    // insertText keeps the editor's own undo history.
    if (!document.execCommand('insertText', false, '\t')) {
      editor.setRangeText('\t', editor.selectionStart, editor.selectionEnd, 'end');
      editor.dispatchEvent(new Event('input'));
    }
  }
  leaving = event.key === 'Escape';
});
editor.addEventListener('blur', () => {
  leaving = false;
});

$('listing').addEventListener('click', (event) => {
  const mark = event.target.closest('.mark');
  if (mark) {
    jumpTo(Number(mark.dataset.line), Number(mark.dataset.column));
    return;
  }
  const listed = event.target.closest('.listed');
  const selection = getSelection();
  if (!listed || !selection.isCollapsed) return; // a selection is made, not a jump
  const inLine = listed.contains(selection.anchorNode);
  const position = listedPosition(listed.textContent, inLine ? selection.anchorOffset : 0);
  jumpTo(Number(listed.dataset.line), position);
});

// The file opened last wins, however long each takes to read.
let openToken = 0;
async function openFile(file) {
  const token = ++openToken;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (token === openToken) setSource(bytes, file.name);
  } catch (error) {
    if (token === openToken) statusLine.textContent = `${file.name} cannot be read: ${error.message}`;
  }
}

$('open').addEventListener('click', () => $('file').click());
$('file').addEventListener('change', (event) => {
  const [file] = event.target.files;
  event.target.value = '';
  if (file) openFile(file);
});

const carriesFiles = (event) => event.dataTransfer && event.dataTransfer.types.includes('Files');
document.addEventListener('dragover', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('dropping');
});
document.addEventListener('drop', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  document.body.classList.remove('dropping');
  const [file] = event.dataTransfer.files;
  if (file) openFile(file);
});

const exampleList = $('examples');
for (const name of Object.keys(examples).sort()) exampleList.add(new Option(name, name));
function showExample(name) {
  exampleList.value = name;
  setSource(latin1ToBytes(atob(examples[name])), name);
}
exampleList.addEventListener('change', () => {
  if (exampleList.value) showExample(exampleList.value);
});

$('download').addEventListener('click', () => {
  if (!lastRun) return;
  URL.revokeObjectURL(downloadAddress);
  downloadAddress = URL.createObjectURL(new Blob([lastRun.output]));
  const link = document.createElement('a');
  link.href = downloadAddress;
  link.download = `${fileName.replace(/\.pas$/i, '')}.listing`;
  link.click();
});

window.addEventListener('hashchange', () => {
  const bytes = sourceFromAddress();
  if (bytes) setSource(bytes, sourceName);
});

const fromAddress = sourceFromAddress();
if (fromAddress) setSource(fromAddress, sourceName);
else showExample('primes.pas');
