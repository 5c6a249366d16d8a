// The listing's drawing: the program's output put on the page a part at a time, each name and
// mark an element of its own, found again by its number; the highlights in the listing.
import { markMeaning } from './records.mjs';
import { $, state } from './state.mjs';
import { namesToken } from './output.mjs';

const chunkLines = 500; // output lines put on the page at a time
const sliceTime = 12; // ms of rendering before the page gives way to input
const output = $('output');
const listingPane = $('listing');

const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
export const escapeHtml = (text) => text.replace(/[&<>"]/g, (character) => escapes[character]);

// A line of symbol names: each name and each mark an element, numbered in their order (the line
// holds the number of its first name, each caret its own); `count` holds the numbers of the next
// name and mark, moved on past this line's.
function namesHtml(line, count) {
  const text = line.text;
  let html = `<div class="names" data-line="${line.line}" data-s="${count.names}">`;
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
      const meaning = markMeaning(number);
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

// Runs `action` once a frame has been painted: the page answers in between.
export function afterFrame(action) {
  requestAnimationFrame(() => setTimeout(action));
}

// Runs `action` as a task of its own, after what waits (input, a frame due): a timer's chain of
// tasks would wait at least 4 ms each after its fifth, a message does not.
const tasks = new MessageChannel();
const taskQueue = [];
tasks.port1.onmessage = () => taskQueue.shift()();
function nextTask(action) {
  taskQueue.push(action);
  tasks.port2.postMessage(0);
}

// A slice of lines at a time, each in a task of its own, so that the page keeps answering;
// then `done`. Resolves to the number of names once all are on the page.
export function render(reader, each, done) {
  const token = ++state.renderToken;
  output.replaceChildren();
  state.chunks = [];
  const count = { names: 0, marks: 0 };
  let lastListed = -1;
  const addChunk = () => {
    const lines = reader.next(chunkLines);
    const chunk = document.createElement('div');
    chunk.className = 'chunk';
    chunk.style.setProperty('--lines', lines.length);
    state.chunks.push({ element: chunk, firstLine: lastListed + 1, firstName: count.names });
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
      if (token !== state.renderToken) return;
      const until = performance.now() + sliceTime;
      do addChunk();
      while (!reader.done() && performance.now() < until);
      if (!reader.done()) {
        nextTask(addSlice);
        return;
      }
      // Once the last lines are painted.
      requestAnimationFrame(() =>
        setTimeout(() => {
          if (token !== state.renderToken) return;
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
  let high = state.chunks.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (state.chunks[middle][key] <= value) low = middle;
    else high = middle - 1;
  }
  return state.chunks[low];
}

export function listedLineElement(line) {
  const chunk = state.chunks.length > 0 && chunkOf('firstLine', line);
  return chunk ? chunk.element.querySelector(`.listed[data-line="${line}"]`) : null;
}

// The element of output line `number` (from 1), or null.
export function outputLineElement(number) {
  let first = 1;
  for (const { element } of state.chunks) {
    const count = element.childElementCount;
    if (number < first + count) return number >= first ? element.children[number - first] : null;
    first += count;
  }
  return null;
}

export function nameElement(name) {
  if (state.chunks.length === 0) return null;
  for (const line of chunkOf('firstName', name).element.querySelectorAll('.names')) {
    const first = Number(line.dataset.s);
    const names = line.getElementsByClassName('sym');
    if (name < first + names.length) return name >= first ? names[name - first] : null;
  }
  return null;
}

export function markElement(shownMark) {
  return output.querySelector(`.mark[data-n="${shownMark}"]`);
}

// Highlights in the listing, by name: what is in hand, the literal a mark concerns, the symbol
// chosen in the legend.
const listingHighlights = typeof Highlight === 'function' && CSS.highlights;

export function setListingHighlight(name, ranges) {
  if (!listingHighlights) return;
  if (ranges.length === 0) CSS.highlights.delete(name);
  else CSS.highlights.set(name, new Highlight(...ranges));
}

// The characters of listed lines `line`..`endLine` from `column` to `endColumn`, as ranges.
export function listedRanges(line, column, endLine, endColumn) {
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

export function elementRange(element) {
  const range = document.createRange();
  range.selectNodeContents(element);
  return range;
}

// Scrolls the listing, and only the listing, so that `element` is in its view.
export function showInListing(element) {
  const view = listingPane.getBoundingClientRect();
  const box = element.getBoundingClientRect();
  const margin = 24;
  if (box.top < view.top + margin) listingPane.scrollTop -= view.top + margin - box.top;
  else if (box.bottom > view.bottom - margin) listingPane.scrollTop += box.bottom - view.bottom + margin;
  // An element wider than the view (a whole output line) is shown from its start.
  if (box.width > view.width) listingPane.scrollLeft += box.left - view.left - margin;
  else if (box.left < view.left) listingPane.scrollLeft -= view.left - box.left + margin;
  else if (box.right > view.right) listingPane.scrollLeft += box.right - view.right + margin;
}

// The items the keyboard moves through, in the listing's order.
export const itemSelector = '.sym, .mark';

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
export function stepItem(element, forward) {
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
export function stepLine(element, forward) {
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

// The top of the listing's text, and the listed line drawn there.
export const listingTop = () => listingPane.getBoundingClientRect().top + 6;

export function topListedLine() {
  const box = listingPane.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + 12, box.top + 10);
  const line = hit && hit.closest('[data-line]');
  return line ? Number(line.dataset.line) : null;
}

