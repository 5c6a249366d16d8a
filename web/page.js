// The page: the source in an editor, the program run on it in a worker as one types, and the
// listing shown as the program writes it. The source is written to the worker's in-memory file
// system as source.pas and that name is typed at the prompt, then Enter after the closing
// message: the output is the console program's for that file, byte for byte. The same scanner's
// records of every symbol and mark link the listing's names and marks to the source's bytes; the
// n-th name printed is the n-th symbol record, the n-th caret the n-th mark that was shown.
'use strict';

const sourceName = 'source.pas';
const typedInput = latin1ToBytes(`${sourceName}\r\n\r\n`);
const typingPause = 150; // ms without typing before the source is listed again
const chunkLines = 500; // output lines put on the page at a time
const sliceTime = 12; // ms of rendering before the page gives way to input
const maxAddressLength = 2000000; // the longest address Chromium keeps is 2 MiB

const $ = (id) => document.getElementById(id);
const output = $('output');
const listingPane = $('listing');
const exitLine = $('exit');
const statusLine = $('status');
const recordLine = $('record');

// What each of the 51 symbols stands for, in the order of their ordinals (symbolNames).
const symbolMeanings = [
  'an integer number', 'a real number', "a one-character literal, or ''", 'a string literal',
  'not', '+', '-', '*', 'div', '/', 'mod', 'and, &', 'or', '=', '<>, #', '>', '>=', '<', '<=',
  '(', ')', '[', ']', ',', ';', '.', ':, ..', ':=', 'const', 'type', 'var', 'function',
  'procedure', 'array', 'record', 'program', 'an identifier', 'begin', 'if', 'case', 'repeat',
  'while', 'for', 'end', 'else', 'until', 'of', 'do', 'to', 'downto', 'then',
];

// Each run is a worker of its own, started from the scanner's text: a page opened from disk may
// not start a worker from a file.
const workerAddress = URL.createObjectURL(
  new Blob(
    [`const symbolNames = ${JSON.stringify(symbolNames)};\nconst markKind = ${markKind};\n`,
     `${recordTable}\n${bytesToLatin1}\n(${scannerWorker})()`],
    { type: 'text/javascript' },
  ),
);

const editor = createEditor($('editor'), {
  changed: sourceEdited,
  caret: (pos) => pointAt(pos, 'caret'),
  pointer: (pos) => (pos === null ? hoverEnded('editor') : pointAt(pos, 'pointer')),
  scrolled: () => paneScrolled('editor'),
});

let fileName = sourceName;
let worker = null; // the run in progress
let running = null; // the source that run lists: {doc, bytes, map, changes since}
let listed = null; // the listing shown, its source and its records
let typingTimer = 0;
let renderToken = 0;
let downloadAddress = '';
let afterListing = []; // what waits for the listing in progress
let addressSource = null; // the bytes the address holds, or null when it holds other words
let keepAddress = false; // an address that could not be read is left as it is
let addressBehind = false; // the source has changed since the address was set

// --- Runs ---

// Runs the program on `files` ([name, bytes] pairs) with `input` typed at the console, and shows
// its listing, then calls `done`; meanwhile another worker makes the records of `recordsOf`, for
// the listing to be linked by. A run still in progress is abandoned.
let workers = [];
function startRun(files, input, done = () => {}, recordsOf = null) {
  for (const old of workers) old.terminate();
  workers = [];
  statusLine.textContent = 'Listing…';
  let shown = null;
  let records; // undefined until they come
  const link = () => {
    if (shown && records !== undefined) shown.records(records.table, records.failure);
  };
  const start = (message, answered) => {
    const run = new Worker(workerAddress);
    workers.push(run);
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
      records = { table: data.records || null, failure: data.recordsFailure };
      link();
    });
  }
}

// The bytes of the editor's text.
function editorSource() {
  const doc = editor.doc();
  return encodeSource(doc.toString(), editor.ends()).bytes;
}

// Lists the editor's text now: its bytes, with the map between them and the editor's positions.
function listEditor() {
  clearTimeout(typingTimer);
  typingTimer = 0;
  const doc = editor.doc();
  const { bytes, map } = encodeSource(doc.toString(), editor.ends());
  running = { doc, bytes, map, since: editor.ChangeSet.empty(doc.length) };
  $('source-facts').textContent = `The listing is made from ${describeBytes(bytes, editor.ends())}`;
  const source = running;
  startRun([[sourceName, bytes]], typedInput, () => listingShown(source), sourceName);
}

function listingShown(source) {
  const waiting = afterListing;
  afterListing = [];
  for (const action of waiting) action(source);
}

// A run that gave no listing leaves none shown, nor one to download: the last one was another
// source's.
function showBreakdown(message) {
  listed = null;
  latestShown = null;
  ++renderToken;
  output.replaceChildren();
  exitLine.textContent = '';
  statusLine.textContent = message;
  editor.setMarks('errors', []);
}

let latestShown = null;

// Runs `action` once a frame has been painted: the page answers in between.
function afterFrame(action) {
  requestAnimationFrame(() => setTimeout(action));
}

// The output (read as text in the worker) is read line by line once a frame has been painted, and
// the listing put on the page from there: a large listing takes a while to read.
function showRun(bytes, text, status, done) {
  const source = running;
  running = null;
  const shown = { output: bytes, status, source, records: null };
  latestShown = shown;
  listed = source ? shown : null;
  current = null;
  hoverEnded();
  const rendered = new Promise((resolve) => {
    afterFrame(() => {
      if (latestShown !== shown) return;
      let count = 0;
      render(outputReader(text, status), (line) => (count += line.kind === 'listed'), () => {
        if (source) ctrlZNote(source, count);
        statusLine.textContent = `${count} lines listed; exit status ${status}`;
        done();
      }).then(resolve);
      exitLine.textContent = `exit status ${status}: ${exitMeaning(status)}`;
      exitLine.classList.toggle('failed', status !== 0);
    });
  });
  return {
    records(table, failure) {
      rendered.then((names) => {
        if (listed !== shown) return;
        if (table) linkRecords(shown, table, names);
        else statusLine.textContent += `; no records of the symbols: ${failure || 'none were made'}`;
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

// --- The listing ---

const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
const escapeHtml = (text) => text.replace(/[&<>"]/g, (character) => escapes[character]);


// A line of symbol names: each name and each mark an element, numbered in their order; `count`
// holds the numbers of the first name and mark, moved on past this line's.
function namesHtml(line, count) {
  const text = line.text;
  let html = `<div class="names" data-line="${line.line}" data-s="${count.names}" data-m="${count.marks}">`;
  let end = 0;
  namesToken.lastIndex = 0;
  for (let match; namesToken.lastIndex < text.length && (match = namesToken.exec(text)); ) {
    html += escapeHtml(text.slice(end, match.index));
    if (match[1]) {
      html += `<span class="sym">${match[1].slice(0, -1)}</span> `;
      ++count.names;
    } else if (match[2]) {
      html += '<span class="opener"> ****</span>';
    } else {
      const number = Number(match[4]);
      const meaning = markMeanings[number] || `error ${number}`;
      html +=
        `${match[3]}<button type="button" class="mark" tabindex="-1" data-n="${count.marks}"` +
        ` title="${number}: ${escapeHtml(meaning)}">^${match[4]}</button>`;
      ++count.marks;
    }
    end = namesToken.lastIndex;
  }
  return `${html}${escapeHtml(text.slice(end))}</div>`;
}

function lineHtml(line, count) {
  if (line.kind === 'listed') {
    return `<div class="listed" data-line="${line.line}">${escapeHtml(line.text)}</div>`;
  }
  if (line.kind === 'names') return namesHtml(line, count);
  return `<div class="${line.kind}">${escapeHtml(line.text)}</div>`;
}

// The chunks of the listing on the page: the first listed line and the first name of each.
let chunks = [];

// A slice of lines at a time, each once the last is painted, so that the page keeps answering;
// then `done`. Resolves to the number of names once all are on the page.
function render(reader, each, done) {
  const token = ++renderToken;
  output.replaceChildren();
  chunks = [];
  const count = { names: 0, marks: 0 };
  let lastListed = -1;
  const addChunk = () => {
    const lines = reader.next(chunkLines);
    const chunk = document.createElement('div');
    chunk.className = 'chunk';
    chunk.style.setProperty('--lines', lines.length);
    chunks.push({ element: chunk, firstLine: lastListed + 1, firstName: count.names });
    let html = '';
    for (const line of lines) {
      html += lineHtml(line, count);
      each(line);
      if (line.kind === 'listed') lastListed = line.line;
    }
    chunk.innerHTML = html;
    output.append(chunk);
  };
  return new Promise((resolve) => {
    const addSlice = () => {
      if (token !== renderToken) return;
      const until = performance.now() + sliceTime;
      do addChunk();
      while (!reader.done() && performance.now() < until);
      if (!reader.done()) {
        setTimeout(addSlice);
        return;
      }
      // Once the last lines are painted.
      requestAnimationFrame(() =>
        setTimeout(() => {
          if (token !== renderToken) return;
          done();
          output.dataset.rendered = token;
          resolve(count.names);
        }),
      );
    };
    afterFrame(addSlice);
  });
}

// The chunk holding listed line `line`, or name `name`.
function chunkOf(key, value) {
  let low = 0;
  let high = chunks.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (chunks[middle][key] <= value) low = middle;
    else high = middle - 1;
  }
  return chunks[low];
}

function listedLineElement(line) {
  const chunk = chunks.length > 0 && chunkOf('firstLine', line);
  return chunk ? chunk.element.querySelector(`.listed[data-line="${line}"]`) : null;
}

function nameElement(name) {
  if (chunks.length === 0) return null;
  for (const line of chunkOf('firstName', name).element.querySelectorAll('.names')) {
    const first = Number(line.dataset.s);
    const names = line.getElementsByClassName('sym');
    if (name < first + names.length) return name >= first ? names[name - first] : null;
  }
  return null;
}

function markElement(shownMark) {
  return output.querySelector(`.mark[data-n="${shownMark}"]`);
}

// --- Records ---

const recordText = new TextDecoder();

function recordAt(table, i) {
  return JSON.parse(recordText.decode(table.text.subarray(table.starts[i], table.starts[i + 1] - 1)));
}

// The records of the listing shown, each name and caret given its record by order.
function linkRecords(shown, table, names) {
  const symbols = [];
  const marks = [];
  const shownMarks = [];
  for (let i = 0; i < table.kind.length; ++i) {
    if (table.kind[i] !== markKind) symbols.push(i);
    else {
      marks.push(i);
      if (table.shown[i]) shownMarks.push(i);
    }
  }
  const carets = output.getElementsByClassName('mark').length;
  if (symbols.length !== names || shownMarks.length !== carets) {
    statusLine.textContent +=
      `; the records (${symbols.length} symbols, ${shownMarks.length} marks shown)` +
      ` do not match the listing (${names} names, ${carets} marks): they are not linked`;
    return;
  }
  shown.records = { table, symbols, marks, shownMarks };
  afterFrame(() => {
    if (listed !== shown) return;
    showErrorMarks();
    afterFrame(() => {
      if (listed !== shown) return;
      fillLegend();
      output.dataset.linked = output.dataset.rendered;
    });
  });
}

// The editor's positions of the listing's source bytes [from, to), through the edits since.
function editorRange(from, to) {
  const { map, since } = listed.source;
  const start = since.mapPos(positionAt(map, from), 1);
  let end = since.mapPos(positionAt(map, to), -1);
  if (to > from && end === start) {
    // A character of several bytes: its whole.
    const line = editor.doc().lineAt(start);
    end = Math.min(line.to, start + (/[\ud800-\udbff]/.test(line.text[start - line.from]) ? 2 : 1));
  }
  return { from: start, to: Math.max(start, end) };
}

// The range of record `i`: a symbol's characters, or the character a mark concerns.
function recordRange(i) {
  const { table } = listed.records;
  const to = table.kind[i] === markKind ? table.offset[i] + 1 : table.end[i];
  return editorRange(table.offset[i], to);
}

function markTitle(table, i) {
  const number = table.number[i];
  const words = `${number}: ${markMeanings[number] || `error ${number}`}`;
  return table.shown[i]
    ? words
    : `${words}. Not shown in the listing: within three columns of the previous mark under ` +
        'that line, a mark is dropped';
}

function showErrorMarks() {
  const { table, marks } = listed.records;
  editor.setMarks(
    'errors',
    marks.map((i) => ({
      ...recordRange(i),
      className: table.shown[i] ? 'cm-lexical-error' : 'cm-lexical-error cm-dropped',
      title: markTitle(table, i),
    })),
  );
}

// A record in words: its name, its places and its value.
function describeRecord(i) {
  const { table } = listed.records;
  const record = recordAt(table, i);
  const place = (line, column) => `line ${line}, column ${column}`;
  if (record.kind === 'mark') {
    return `mark ${markTitle(table, i)}; it points at ${place(record.line, record.column)}, byte ${record.offset}.`;
  }
  const span =
    record.line === record.end_line && record.column === record.end_column
      ? place(record.line, record.column)
      : `${place(record.line, record.column)} to ${place(record.end_line, record.end_column)}`;
  const values = [];
  if ('value' in record) values.push(`value ${record.value}`);
  if ('integer_part' in record) values.push(`integer part ${record.integer_part}`);
  if ('code' in record) values.push(`character code ${record.code}`);
  if ('text' in record) values.push(`text '${record.text}'`);
  if ('length' in record) values.push(`length ${record.length}`);
  if ('word' in record) values.push(`word "${record.word}"`, record.reserved ? 'a reserved word' : 'not reserved');
  const bytes = `bytes ${record.offset} to ${record.end_offset - 1}`;
  // A number's mark 21 comes just before its record.
  const out = i > 0 && table.kind[i - 1] === markKind && table.number[i - 1] === 21;
  const note = out ? ' Mark 21 was made for it: the number is out of range.' : '';
  return `${record.symbol}: ${span} (${bytes})${values.length ? `; ${values.join(', ')}` : ''}.${note}`;
}

// --- Highlights: the symbol or mark in hand, in the editor and in the listing ---

const listingHighlights = typeof Highlight === 'function' && CSS.highlights;
let current = null; // {element, record} in hand in the listing

function setListingHighlight(name, ranges) {
  if (!listingHighlights) return;
  if (ranges.length === 0) CSS.highlights.delete(name);
  else CSS.highlights.set(name, new Highlight(...ranges));
}

// The characters of listed lines `line`..`endLine` from `column` to `endColumn`, as ranges.
function listedRanges(line, column, endLine, endColumn) {
  const ranges = [];
  for (let at = line; at <= endLine; ++at) {
    const element = listedLineElement(at);
    const node = element && element.firstChild;
    if (!node) continue;
    const prefix = /^ *\d+ {2}/.exec(node.data);
    const base = prefix ? prefix[0].length : 0;
    const from = base + (at === line ? column - 1 : 0);
    const to = at === endLine ? base + endColumn : node.data.length;
    if (from >= node.data.length) continue;
    const range = document.createRange();
    range.setStart(node, Math.max(base, from));
    range.setEnd(node, Math.min(node.data.length, Math.max(from + 1, to)));
    ranges.push(range);
  }
  return ranges;
}

function elementRange(element) {
  const range = document.createRange();
  range.selectNodeContents(element);
  return range;
}

// Shows record `i` in both panes; `from` is the pane the student points into, which stays as it
// is while the other scrolls to the record.
function showRecord(i, from) {
  const records = listed.records;
  const { table } = records;
  const range = recordRange(i);
  const mark = table.kind[i] === markKind;
  editor.setMarks('current', [
    { ...range, className: mark ? 'cm-current cm-current-mark' : 'cm-current' },
  ]);
  const element = mark
    ? table.shown[i] && markElement(records.shownMarks.indexOf(i))
    : nameElement(lowerBound(records.symbols, i));
  const ranges = listedRanges(table.line[i], table.column[i], table.endLine[i], table.endColumn[i]);
  if (element) ranges.push(elementRange(element));
  setListingHighlight('current', ranges);
  recordLine.textContent = describeRecord(i);
  recordLine.dataset.record = i;
  if (from !== 'editor') editor.reveal(range.from, range.to);
  if (from !== 'listing' && element) showInListing(element);
  return range;
}

// Scrolls the listing, and only the listing, so that `element` is in its view.
function showInListing(element) {
  const view = listingPane.getBoundingClientRect();
  const box = element.getBoundingClientRect();
  const margin = 24;
  if (box.top < view.top + margin) listingPane.scrollTop -= view.top + margin - box.top;
  else if (box.bottom > view.bottom - margin) listingPane.scrollTop += box.bottom - view.bottom + margin;
  if (box.left < view.left) listingPane.scrollLeft -= view.left - box.left + margin;
  else if (box.right > view.right) listingPane.scrollLeft += box.right - view.right + margin;
}

function lowerBound(sorted, value) {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (sorted[middle] < value) low = middle + 1;
    else high = middle;
  }
  return low;
}

function hoverEnded(from) {
  if (from === 'editor' && current) return; // the listing's choice stays
  editor.setMarks('current', []);
  setListingHighlight('current', []);
  if (!current) recordLine.textContent = recordHelp;
}

const recordHelp =
  'Point at a symbol name, a mark or a source character, or move through the listing with ' +
  'the arrow keys, to see where it came from.';

// The record of the symbol or mark the listing item `element` names.
function recordOfElement(element) {
  const records = listed && listed.records;
  if (!records) return -1;
  if (element.classList.contains('mark')) return records.shownMarks[Number(element.dataset.n)];
  const line = element.closest('.names');
  const names = line.getElementsByClassName('sym');
  const within = Array.prototype.indexOf.call(names, element);
  return records.symbols[Number(line.dataset.s) + within];
}

// The symbol and the marks at editor position `pos`: what `how` (the caret or the pointer) is on.
function pointAt(pos, how) {
  const records = listed && listed.records;
  if (!records || (how === 'caret' && current)) return;
  const { table, symbols, marks } = records;
  const doc = editor.doc();
  // The caret at a line end concerns the line end: a mark may stand there.
  const atEnd = pos >= doc.length || doc.lineAt(pos).to === pos;
  if (atEnd && how === 'pointer') {
    hoverEnded('editor');
    return;
  }
  const back = listed.source.since.invertedDesc.mapPos(pos, 1);
  const byte = byteAt(listed.source.map, back);
  const atMark = marks.filter((i) => table.offset[i] === byte);
  const k = lowerBound(symbolOffsets(records), byte + 1) - 1;
  const symbol = k >= 0 && table.end[symbols[k]] > byte ? symbols[k] : -1;
  const from = jumping ? 'listing' : 'editor';
  if (symbol >= 0) {
    showRecord(symbol, from);
    if (atMark.length) recordLine.textContent += ` Also here: mark ${markTitle(table, atMark[0])}.`;
  } else if (atMark.length) {
    showRecord(atMark[0], from);
  } else {
    editor.setMarks('current', []);
    setListingHighlight('current', []);
    const character = doc.sliceString(pos, pos + 1);
    const blank = character === ' ' || character === '\t';
    recordLine.textContent = atEnd
      ? `The ${pos >= doc.length ? 'end of the source' : 'line end'} (byte ${byte}) makes no symbol.`
      : blank
      ? `A ${character === ' ' ? 'blank' : 'tab'} (byte ${byte}) makes no symbol.`
      : `Byte ${byte} is in no symbol: it is part of a comment, or a character the scanner ` +
        'passes over; it makes no symbol.';
  }
  if (!listed.source.since.empty) {
    recordLine.textContent += ' (The source has changed since this listing.)';
  }
}

function symbolOffsets(records) {
  if (!records.offsets) records.offsets = records.symbols.map((i) => records.table.offset[i]);
  return records.offsets;
}

// --- Moving through the listing ---

const itemSelector = '.sym, .mark';

function setCurrent(element, from) {
  if (current) {
    current.element.classList.remove('current');
    current.element.removeAttribute('id');
  }
  current = null;
  if (!element) {
    listingPane.removeAttribute('aria-activedescendant');
    return;
  }
  element.classList.add('current');
  element.id = 'current-item';
  listingPane.setAttribute('aria-activedescendant', 'current-item');
  const record = recordOfElement(element);
  current = { element, record };
  if (record !== undefined && record >= 0) showRecord(record, from);
  if (from === 'keyboard') showInListing(element);
}

function nextLineElement(element, forward) {
  const step = forward ? 'nextElementSibling' : 'previousElementSibling';
  let next = element[step];
  if (!next) {
    const chunk = element.parentElement[step];
    next = chunk && (forward ? chunk.firstElementChild : chunk.lastElementChild);
  }
  return next;
}

// The item after (or before) `element` in the listing's order, or null.
function stepItem(element, forward) {
  let line = element.closest('.names');
  const items = line.querySelectorAll(itemSelector);
  const at = Array.prototype.indexOf.call(items, element) + (forward ? 1 : -1);
  if (at >= 0 && at < items.length) return items[at];
  for (line = nextLineElement(line, forward); line; line = nextLineElement(line, forward)) {
    if (!line.classList.contains('names')) continue;
    const found = line.querySelectorAll(itemSelector);
    if (found.length) return found[forward ? 0 : found.length - 1];
  }
  return null;
}

// The first item of the listed line after (or before) the one `element` is under, or that line.
function stepLine(element, forward) {
  let line = element.closest('.names, .listed');
  if (line.classList.contains('names')) line = nextLineElement(line, false); // its listed line
  for (line = nextLineElement(line, forward); line; line = nextLineElement(line, forward)) {
    if (line.classList.contains('listed')) {
      const names = nextLineElement(line, true);
      const first = names && names.classList.contains('names') && names.querySelector(itemSelector);
      return first || line;
    }
  }
  return null;
}

function listingKey(event) {
  if (!listed) return;
  const from = current && current.element.isConnected ? current.element : null;
  let next;
  switch (event.key) {
    case 'ArrowRight':
      next = from ? stepItem(from, true) : output.querySelector(itemSelector);
      break;
    case 'ArrowLeft':
      next = from ? stepItem(from, false) : null;
      break;
    case 'ArrowDown':
      next = from ? stepLine(from, true) : output.querySelector(itemSelector);
      break;
    case 'ArrowUp':
      next = from ? stepLine(from, false) : null;
      break;
    case 'Home':
      next = output.querySelector(itemSelector);
      break;
    case 'End': {
      const all = output.querySelectorAll(itemSelector);
      next = all[all.length - 1];
      break;
    }
    case 'Enter':
    case ' ':
      if (from) jumpToElement(from);
      event.preventDefault();
      return;
    case 'Escape':
      setCurrent(null);
      hoverEnded();
      return;
    default:
      return;
  }
  event.preventDefault();
  if (next && next.classList.contains('listed')) {
    setCurrent(null);
    hoverEnded();
    next.classList.add('current');
    next.id = 'current-item';
    listingPane.setAttribute('aria-activedescendant', 'current-item');
    current = { element: next, record: -1 };
    showInListing(next);
    editor.scrollToLine(Number(next.dataset.line));
    recordLine.textContent = `Line ${next.dataset.line} makes no symbol.`;
  } else if (next) {
    setCurrent(next, 'keyboard');
  }
}

// Puts the editor's cursor on the item's symbol or mark, the editor in view.
function jumpToElement(element) {
  if (element.classList.contains('listed')) {
    jumpTo(Number(element.dataset.line), 1);
    return;
  }
  const record = recordOfElement(element);
  if (record === undefined || record < 0) {
    if (element.classList.contains('mark')) jumpToMarkText(element);
    return;
  }
  const range = recordRange(record);
  placeCursor(range.from);
}

// Without records, a mark still leads to where its caret points, counted in its line's text.
function jumpToMarkText(element) {
  const line = element.closest('.names');
  const marks = marksIn(line.textContent);
  const index = Array.prototype.indexOf.call(line.getElementsByClassName('mark'), element);
  if (marks[index]) jumpTo(Number(line.dataset.line), marks[index].column);
}

let jumping = false; // the cursor is put where the listing points: the listing stays as it is

function placeCursor(pos) {
  jumping = true;
  try {
    editor.setCursor(pos);
  } finally {
    jumping = false;
  }
  // At phone width the editor may be off screen: the page scrolls to it too.
  const box = editor.view.coordsAtPos(pos);
  const frame = $('editor').getBoundingClientRect();
  if (!box || box.top < 0 || box.bottom > window.innerHeight) {
    $('editor').scrollIntoView({ block: frame.height > window.innerHeight ? 'start' : 'nearest' });
  }
}

// Puts the editor's cursor at listed line `line`, stored position `position`.
function jumpTo(line, position) {
  if (!listed) return;
  const { bytes } = listed.source;
  const byte = sourceOffsetOf(bytes, line, position);
  placeCursor(editorRange(byte, byte).from);
}

// --- The panes keep together ---

// The pane the student last pointed into, touched or used the keyboard in leads: its scrolls,
// however long they go on, move the other pane; the scrolls the page makes in the other pane
// move nothing back.
let leader = null;
for (const [pane, element] of [['editor', $('editor')], ['listing', listingPane]]) {
  for (const type of ['wheel', 'touchstart', 'pointerdown', 'pointerover', 'keydown', 'focusin']) {
    element.addEventListener(type, () => (leader = pane), { capture: true, passive: true });
  }
}

let syncFrame = 0;
function paneScrolled(pane) {
  if (pane !== leader || syncFrame) return;
  syncFrame = requestAnimationFrame(() => {
    syncFrame = 0;
    if (pane === 'editor') followEditor();
    else followListing();
  });
}

// The greeting above the first listed line and the closing lines below the last carry no line:
// at either end of its scroll a pane brings the other to the same end.
const atTop = (element) => element.scrollTop <= 0;
const atBottom = (element) => element.scrollTop + element.clientHeight >= element.scrollHeight - 1;

function followEditor() {
  const scroller = editor.view.scrollDOM;
  if (atTop(scroller)) listingPane.scrollTop = 0;
  else if (atBottom(scroller)) listingPane.scrollTop = listingPane.scrollHeight;
  else {
    const element = listedLineElement(editor.topLine());
    if (element) listingPane.scrollTop += element.getBoundingClientRect().top - listingTop();
  }
}

function followListing() {
  const scroller = editor.view.scrollDOM;
  if (atTop(listingPane)) scroller.scrollTop = 0;
  else if (atBottom(listingPane)) scroller.scrollTop = scroller.scrollHeight;
  else {
    const line = topListedLine();
    if (line !== null) editor.scrollToLine(line);
  }
}

const listingTop = () => listingPane.getBoundingClientRect().top + 6;

function topListedLine() {
  const box = listingPane.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + 12, box.top + 10);
  const line = hit && hit.closest('[data-line]');
  return line ? Number(line.dataset.line) : null;
}

// --- The legend: every symbol, what it stands for, how often it occurs ---

let chosen = -1;

function fillLegend() {
  const { table, symbols } = listed.records;
  const counts = new Array(symbolNames.length).fill(0);
  for (const i of symbols) ++counts[table.kind[i]];
  const rows = symbolNames.map(
    (name, ordinal) =>
      `<tr><td><button type="button" data-ordinal="${ordinal}" aria-pressed="${ordinal === chosen}">` +
      `${name}</button></td><td>${escapeHtml(symbolMeanings[ordinal])}</td><td>${counts[ordinal]}</td></tr>`,
  );
  $('legend-rows').innerHTML = rows.join('');
  $('legend-total').textContent = `${symbols.length} symbols, ${listed.records.marks.length} marks`;
  if (chosen >= 0) choose(chosen);
}

// Highlights the occurrences of symbol `ordinal`, or none for -1.
function choose(ordinal) {
  chosen = ordinal;
  for (const button of $('legend-rows').querySelectorAll('button')) {
    button.setAttribute('aria-pressed', String(Number(button.dataset.ordinal) === ordinal));
  }
  const records = listed && listed.records;
  if (!records || ordinal < 0) {
    editor.setMarks('chosen', []);
    setListingHighlight('chosen', []);
    return;
  }
  const { table, symbols } = records;
  const ranges = [];
  const names = [];
  symbols.forEach((i, k) => {
    if (table.kind[i] !== ordinal) return;
    ranges.push({ ...recordRange(i), className: 'cm-chosen' });
    names.push(k);
  });
  editor.setMarks('chosen', ranges);
  const elements = names.map(nameElement).filter(Boolean).map(elementRange);
  setListingHighlight('chosen', elements);
  if (ranges.length) {
    editor.reveal(ranges[0].from, ranges[0].to);
    recordLine.textContent = `${symbolNames[ordinal]}: ${ranges.length} in this source.`;
  } else {
    recordLine.textContent = `${symbolNames[ordinal]}: none in this source.`;
  }
}

$('legend-rows').addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  const ordinal = Number(button.dataset.ordinal);
  choose(ordinal === chosen ? -1 : ordinal);
});

// --- The source: editing, the address ---

function sourceEdited(update) {
  if (running) running.since = running.since.compose(update.changes);
  if (listed) listed.source.since = listed.source.since.compose(update.changes);
  addressSource = null;
  keepAddress = false;
  addressBehind = true;
  clearTimeout(typingTimer);
  typingTimer = setTimeout(() => {
    listEditor();
    afterListing.push(keepInAddress);
  }, typingPause);
}

// The source and its name are kept in the address, compressed, so that a link to the page shows
// this listing and a reload keeps it.
async function keepInAddress(source) {
  if (keepAddress) return;
  const bytes = source.bytes;
  let address;
  try {
    const compressed = await new Response(
      new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw')),
    ).arrayBuffer();
    address = `#z=${base64urlEncode(new Uint8Array(compressed))}`;
  } catch {
    address = `#src=${base64urlEncode(bytes)}`;
  }
  if (running) return; // a newer source is being listed
  address += `&name=${encodeURIComponent(fileName)}`;
  const fits = address.length <= maxAddressLength;
  history.replaceState(null, '', fits ? address : location.pathname + location.search);
  addressSource = fits ? bytes : null;
  addressBehind = false;
  if (!fits) statusLine.textContent = 'This source is too large to keep in the address.';
}

// A reload before the address caught up with the source takes the source as it is now: the
// tab's session keeps it, for this very address.
const pendingKey = 'pascals-scan source';
window.addEventListener('pagehide', () => {
  if (keepAddress || !addressBehind) return;
  const pending = { address: location.href, src: base64urlEncode(editorSource()), name: fileName };
  try {
    sessionStorage.setItem(pendingKey, JSON.stringify(pending));
  } catch {
    // Too large for the session: the address's own source is shown.
  }
});

function pendingSource() {
  try {
    const pending = JSON.parse(sessionStorage.getItem(pendingKey));
    sessionStorage.removeItem(pendingKey);
    return pending && pending.address === location.href ? pending : null;
  } catch {
    return null;
  }
}

function setSource(bytes, name) {
  const { text, ends } = decodeSource(bytes);
  fileName = name;
  $('source-name').textContent = name;
  current = null;
  // Shown, then listed, each in a task of its own: a large source takes a while to do both.
  clearTimeout(typingTimer);
  typingTimer = setTimeout(() => {
    editor.setText(text, ends, ends[0] || '\r\n');
    typingTimer = setTimeout(listEditor);
  });
}

function userSource(bytes, name) {
  keepAddress = false;
  addressBehind = true;
  setSource(bytes, name);
  afterListing.push(keepInAddress);
}

// The source the address holds, or the words that say why it holds none.
async function sourceFromAddress() {
  const found = readFragment(location.hash);
  let bytes = found.src;
  if (found.z) {
    try {
      const stream = new Blob([found.z]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
      bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    } catch {
      found.problems.push('its z= is not a compressed source');
      bytes = null;
    }
  }
  return { bytes, name: found.name, problems: found.problems };
}

async function openAddress(first = false) {
  const pending = first && pendingSource();
  if (pending) {
    userSource(base64urlDecode(pending.src), pending.name);
    return;
  }
  const { bytes, name, problems } = await sourceFromAddress();
  const words = problems.length ? `The address is left as it is: ${problems.join('; ')}.` : '';
  if (bytes) {
    setSource(bytes, name || sourceName);
    addressSource = bytes;
    keepAddress = problems.length > 0;
  } else if (location.hash) {
    keepAddress = true;
    setSource(latin1ToBytes(atob(examples['primes.pas'])), 'primes.pas');
    exampleList.value = 'primes.pas';
  } else {
    showExample('primes.pas', false);
  }
  if (words) afterListing.push(() => (statusLine.textContent += `. ${words}`));
}

// --- Events ---

listingPane.addEventListener('mouseover', (event) => {
  const item = event.target.closest(itemSelector);
  if (!item || (current && current.element === item)) return;
  const record = recordOfElement(item);
  if (record !== undefined && record >= 0) showRecord(record, 'listing');
});
listingPane.addEventListener('mouseleave', () => {
  if (current && current.record >= 0) showRecord(current.record, 'listing');
  else hoverEnded();
});
listingPane.addEventListener('keydown', listingKey);
// A click or a key in the editor lets go of what the listing held: the cursor speaks again.
for (const type of ['mousedown', 'keydown', 'touchstart']) {
  $('editor').addEventListener(type, () => current && setCurrent(null), { capture: true, passive: true });
}
listingPane.addEventListener('scroll', () => paneScrolled('listing'));

// A click or a tap on a name or a mark holds it and puts the editor's cursor there; on a listed
// line's character, the cursor goes to that character.
listingPane.addEventListener('click', (event) => {
  const item = event.target.closest(itemSelector);
  if (item) {
    setCurrent(item, 'listing');
    jumpToElement(item);
    return;
  }
  const listedLine = event.target.closest('.listed');
  const selection = getSelection();
  if (!listedLine || !selection.isCollapsed) return; // a selection is made, not a jump
  const inLine = listedLine.contains(selection.anchorNode);
  const position = listedPosition(listedLine.textContent, inLine ? selection.anchorOffset : 0);
  setCurrent(null);
  jumpTo(Number(listedLine.dataset.line), position);
});

// The file opened last wins, however long each takes to read.
let openToken = 0;
async function openFile(file) {
  const token = ++openToken;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (token !== openToken) return;
    exampleList.value = '';
    userSource(bytes, file.name);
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
function showExample(name, kept = true) {
  exampleList.value = name;
  const bytes = latin1ToBytes(atob(examples[name]));
  if (kept) userSource(bytes, name);
  else setSource(bytes, name);
}
exampleList.addEventListener('change', () => {
  if (exampleList.value) showExample(exampleList.value);
});

// The listing of the source as it is now: one that is older waits for the new one.
$('download').addEventListener('click', () => {
  const save = () => {
    if (!listed) return;
    URL.revokeObjectURL(downloadAddress);
    downloadAddress = URL.createObjectURL(new Blob([listed.output]));
    const link = document.createElement('a');
    link.href = downloadAddress;
    link.download = `${fileName.replace(/\.pas$/i, '')}.listing`;
    link.click();
  };
  if (typingTimer) listEditor();
  if (running) afterListing.push(save);
  else save();
});

window.addEventListener('hashchange', () => openAddress());

recordLine.textContent = recordHelp;
openAddress(true);
