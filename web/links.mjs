// The links between the listing and the source: each name and caret of the listing is its
// record, and a record is a range of the source's bytes, so that pointing at either side shows
// the other; the keyboard's moves through the listing.
import { byteAt, sourceOffsetOf } from './encodings.mjs';
import { listedPosition, marksIn } from './output.mjs';
import { literalOf, markKind, markMeaning, recordAt } from './records.mjs';
import { $, state } from './state.mjs';
import { bytesText, editorRange, recordRange } from './ranges.mjs';
import {
  afterFrame,
  elementRange,
  itemSelector,
  listedRanges,
  markElement,
  nameElement,
  setListingHighlight,
  showInListing,
  stepItem,
  stepLine,
} from './view.mjs';
import { fillLegend } from './legend.mjs';

const output = $('output');
const listingPane = $('listing');
const statusLine = $('status');
const recordLine = $('record');

// The records of the listing shown, each name and caret given its record by order.
export function linkRecords(shown, table) {
  const symbols = [];
  const marks = [];
  const shownMarks = [];
  for (let i = 0; i < table.kind.length; ++i) {
    if (table.kind[i] !== markKind) symbols.push(i);
    else {
      marks.push(i);
      if (table.flag[i]) shownMarks.push(i);
    }
  }
  const shownIndex = new Map(shownMarks.map((i, k) => [i, k]));
  const markAt = new Map(); // the first mark at each byte
  for (const i of marks) if (!markAt.has(table.offset[i])) markAt.set(table.offset[i], i);
  shown.records = { table, symbols, marks, shownMarks, shownIndex, markAt };
  const token = state.renderToken;
  afterFrame(() => {
    if (state.listed !== shown) return;
    showErrorMarks();
    afterFrame(() => {
      if (state.listed !== shown) return;
      fillLegend();
      output.dataset.linked = token;
    });
  });
}

// Once the whole listing is on the page: records that do not match it are let go.
export function checkLinks(shown, names) {
  const { symbols, shownMarks } = shown.records;
  const carets = output.getElementsByClassName('mark').length;
  if (symbols.length === names && shownMarks.length === carets) return;
  shown.records = null;
  state.editor.setMarks('errors', []);
  statusLine.textContent +=
    `; the records (${symbols.length} symbols, ${shownMarks.length} marks shown)` +
    ` do not match the listing (${names} names, ${carets} marks): they are not linked`;
}

function markTitle(table, i) {
  const number = table.value[i];
  const words = `${number}: ${markMeaning(number)}`;
  return table.flag[i]
    ? words
    : `${words}. Not shown in the listing: within three columns of the previous mark under ` +
        'that line, a mark is dropped';
}

function showErrorMarks() {
  const { table, marks } = state.listed.records;
  state.editor.setMarks(
    'errors',
    marks.map((i) => ({
      ...recordRange(i),
      className: table.flag[i] ? 'cm-lexical-error' : 'cm-lexical-error cm-dropped',
      title: markTitle(table, i),
    })),
  );
}

// A record in words: its name, its places and its value.
function describeRecord(i) {
  const { table } = state.listed.records;
  const record = recordAt(table, i);
  // Columns are the listing's: a byte of the source each, a tab as the blanks it is listed as.
  const place = (line, column) => `line ${line}, column ${column}`;
  if (record.kind === 'mark') {
    const at = `${place(record.line, record.column)} as listed, byte ${record.offset}`;
    const words = `mark ${markTitle(table, i)}; it points at ${at}.`;
    const literal = literalOf(table, i);
    if (literal < 0) return words;
    const what = table.value[i] === 21 ? 'number' : "literal ''";
    const { column, endColumn } = table;
    return (
      `${words} It concerns the ${what} at columns ${column[literal]} to ${endColumn[literal]}, ` +
      'also highlighted: the caret stands just after it, where the scanner was when it found ' +
      `the ${what} wrong.`
    );
  }
  const { line, column, end_line: endLine, end_column: endColumn } = record;
  const span =
    line !== endLine
      ? `${place(line, column)} to ${place(endLine, endColumn)}`
      : column !== endColumn
        ? `line ${line}, columns ${column} to ${endColumn}`
        : place(line, column);
  const values = [];
  if ('value' in record) values.push(`value ${record.value}`);
  if ('integer_part' in record) values.push(`integer part ${record.integer_part}`);
  if ('code' in record) values.push(`character code ${record.code}`);
  if ('text' in record) values.push(`text '${record.text}'`);
  if ('length' in record) values.push(`length ${record.length}`);
  if ('word' in record) values.push(`word "${record.word}"`, record.reserved ? 'a reserved word' : 'not reserved');
  const bytes = bytesText(record.offset, record.end_offset);
  // A number's mark 21 comes just before its record.
  const out = i > 0 && table.kind[i - 1] === markKind && table.value[i - 1] === 21;
  const note = out ? ' Mark 21 was made for it: the number is out of range.' : '';
  return `${record.symbol}: ${span} as listed (${bytes})${values.length ? `; ${values.join(', ')}` : ''}.${note}`;
}

// Shows record `i` in both panes; `from` is the pane the student points into, which stays as it
// is while the other scrolls to the record.
function showRecord(i, from) {
  const { table } = state.listed.records;
  const range = recordRange(i);
  const literal = literalOf(table, i);
  const element = listingElement(i);
  if (from !== 'editor') revealSoon(range);
  // The listing's scroll before the highlights, while the layout is as painted: reading it then
  // costs nothing.
  if (from !== 'listing' && element) showInListing(element);
  const ranges = [{ ...range, kind: table.kind[i] === markKind ? 'mark' : 'current' }];
  if (literal >= 0) ranges.push({ ...recordRange(literal), kind: 'literal' });
  state.editor.setCurrent(ranges);
  setListingHighlight('current', listingRanges(i, element));
  const literalRanges = literal >= 0 ? listingRanges(literal, listingElement(literal)) : [];
  setListingHighlight('literal', literalRanges);
  recordLine.textContent = describeRecord(i);
  return range;
}

// Scrolls the editor to `range` once the frame that shows the highlight has been painted: the
// pane pointed into answers at once, and of many records passed over quickly only the last one
// moves the editor (which draws the lines it scrolls to).
function revealSoon(range) {
  const waiting = state.reveal !== null;
  state.reveal = range;
  if (waiting) return;
  afterFrame(() => {
    const { from, to } = state.reveal;
    state.reveal = null;
    state.editor.reveal(from, to);
  });
}

// The listing's element of record `i`: its name, or its caret when it is shown; or null.
function listingElement(i) {
  const { table, symbols, shownIndex } = state.listed.records;
  if (table.kind[i] !== markKind) return nameElement(lowerBound(symbols, i));
  return table.flag[i] ? markElement(shownIndex.get(i)) : null;
}

// Record `i`'s characters in the listed lines, and its element.
function listingRanges(i, element) {
  const { line, column, endLine, endColumn } = state.listed.records.table;
  const ranges = listedRanges(line[i], column[i], endLine[i], endColumn[i]);
  if (element) ranges.push(elementRange(element));
  return ranges;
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

function clearCurrent() {
  state.editor.setCurrent([]);
  setListingHighlight('current', []);
  setListingHighlight('literal', []);
}

export function hoverEnded(from) {
  if (from === 'editor' && state.current) return; // the listing's choice stays
  clearCurrent();
  if (!state.current) recordLine.textContent = recordHelp;
}

export const recordHelp =
  'Point at a symbol name, a mark or a source character, or move through the listing with ' +
  'the arrow keys, to see where it came from.';

// The record of the symbol or mark the listing item `element` names.
function recordOfElement(element) {
  const records = state.listed && state.listed.records;
  if (!records) return -1;
  if (element.classList.contains('mark')) return records.shownMarks[Number(element.dataset.n)];
  const line = element.closest('.names');
  const names = line.getElementsByClassName('sym');
  const within = Array.prototype.indexOf.call(names, element);
  return records.symbols[Number(line.dataset.s) + within];
}

// The symbol and the marks at editor position `pos`: what `how` (the caret or the pointer) is on.
export function pointAt(pos, how) {
  const records = state.listed && state.listed.records;
  if (!records || (how === 'caret' && state.current)) return;
  const { table, symbols } = records;
  const doc = state.editor.doc();
  // The caret at a line end concerns the line end: a mark may stand there.
  const atEnd = pos >= doc.length || doc.lineAt(pos).to === pos;
  if (atEnd && how === 'pointer') {
    hoverEnded('editor');
    return;
  }
  const back = state.listed.source.since.invertedDesc.mapPos(pos, 1);
  const byte = byteAt(state.listed.source.map, back);
  const atMark = records.markAt.get(byte);
  const k = lowerBound(symbolOffsets(records), byte + 1) - 1;
  const symbol = k >= 0 && table.end[symbols[k]] > byte ? symbols[k] : -1;
  const from = state.jumping ? 'listing' : 'editor';
  if (symbol >= 0) {
    showRecord(symbol, from);
    if (atMark !== undefined) {
      recordLine.textContent += ` Also here: mark ${markTitle(table, atMark)}.`;
    }
  } else if (atMark !== undefined) {
    showRecord(atMark, from);
  } else {
    clearCurrent();
    const character = doc.sliceString(pos, pos + 1);
    const blank = character === ' ' || character === '\t';
    recordLine.textContent = atEnd
      ? `The ${pos >= doc.length ? 'end of the source' : 'line end'} (byte ${byte}) makes no ` +
        'symbol.'
      : blank
      ? `A ${character === ' ' ? 'blank' : 'tab'} (byte ${byte}) makes no symbol.`
      : `Byte ${byte} is in no symbol: it is part of a comment, or a character the scanner ` +
        'passes over; it makes no symbol.';
  }
  if (!state.listed.source.since.empty) {
    recordLine.textContent += ' (The source has changed since this listing.)';
  }
}

function symbolOffsets(records) {
  if (!records.offsets) records.offsets = records.symbols.map((i) => records.table.offset[i]);
  return records.offsets;
}

function setCurrent(element, from) {
  if (state.current) {
    state.current.element.classList.remove('current');
    state.current.element.removeAttribute('id');
  }
  state.current = null;
  if (!element) {
    listingPane.removeAttribute('aria-activedescendant');
    return;
  }
  element.classList.add('current');
  element.id = 'current-item';
  listingPane.setAttribute('aria-activedescendant', 'current-item');
  const record = recordOfElement(element);
  state.current = { element, record };
  if (record !== undefined && record >= 0) showRecord(record, from);
  if (from === 'keyboard') showInListing(element);
}

function listingKey(event) {
  if (!state.listed) return;
  const from = state.current && state.current.element.isConnected ? state.current.element : null;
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
    state.current = { element: next, record: -1 };
    showInListing(next);
    state.editor.scrollToLine(Number(next.dataset.line));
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

function placeCursor(pos) {
  state.jumping = true;
  try {
    state.editor.setCursor(pos);
  } finally {
    state.jumping = false;
  }
  // At phone width the editor may be off screen: the page scrolls to it too.
  const box = state.editor.view.coordsAtPos(pos);
  const frame = $('editor').getBoundingClientRect();
  if (!box || box.top < 0 || box.bottom > window.innerHeight) {
    $('editor').scrollIntoView({ block: frame.height > window.innerHeight ? 'start' : 'nearest' });
  }
}

// Puts the editor's cursor at listed line `line`, stored position `position`.
function jumpTo(line, position) {
  if (!state.listed) return;
  const { bytes } = state.listed.source;
  const byte = sourceOffsetOf(bytes, line, position);
  placeCursor(editorRange(byte, byte).from);
}

// The listing's events.
export function connectLinks() {
  listingPane.addEventListener('mouseover', (event) => {
    const item = event.target.closest(itemSelector);
    if (!item || (state.current && state.current.element === item)) return;
    const record = recordOfElement(item);
    if (record !== undefined && record >= 0) showRecord(record, 'listing');
  });
  listingPane.addEventListener('mouseleave', () => {
    if (state.current && state.current.record >= 0) showRecord(state.current.record, 'listing');
    else hoverEnded();
  });
  listingPane.addEventListener('keydown', listingKey);
  // A click or a key in the editor lets go of what the listing held: the cursor speaks again.
  for (const type of ['mousedown', 'keydown', 'touchstart']) {
    const letGo = () => state.current && setCurrent(null);
    $('editor').addEventListener(type, letGo, { capture: true, passive: true });
  }

  // A click on a name or a mark holds it and puts the editor's cursor there; on a listed line's
  // character, the cursor goes to that character. A tap holds the item without leaving the
  // listing (a phone would open its keyboard for the editor); a second tap puts the cursor there.
  const noteTouch = (event) => (state.tapped = event.pointerType === 'touch');
  listingPane.addEventListener('pointerdown', noteTouch);
  listingPane.addEventListener('click', (event) => {
    const item = event.target.closest(itemSelector);
    if (item) {
      const again = state.current && state.current.element === item;
      setCurrent(item, 'listing');
      if (!state.tapped || again) jumpToElement(item);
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
}
