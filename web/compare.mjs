// "Compare with your output": an output received from another scanner, opened as a file (every
// byte as it is) or pasted (its line ends taken as CR LF), judged against the console program's
// output for the source listed, by the judge's comparison in the judging module (worker.mjs).
// The page shows the verdict and every difference, grouped by the fault it is an instance of,
// each linked to the source's characters it concerns. Each new listing is compared again with
// the output kept.
import { $, state } from './state.mjs';
import { judgingAddress } from './program.mjs';
import { bytesText, editorRange, plural } from './ranges.mjs';
import { afterFrame, elementRange, outputLineElement, setListingHighlight, showInListing } from './view.mjs';
import { differenceItem, element } from './differences.mjs';

const pastePause = 300; // ms without typing in the text area before it is compared
const firstShown = 20; // the differences of a fault drawn at once; the rest on asking
const sliceCount = 50; // differences drawn at a time, each slice once the last is painted
const result = $('compare-result');
const verdictLine = $('compare-verdict');
const summaryVerdict = $('compare-summary-verdict');
const pasteArea = $('compare-text');
const recordLine = $('record');

// The source bytes of listed line `line`, without its line end: [first, end); null for none.
function lineBytes(source, line) {
  const { startByte, count } = source.map;
  if (line < 0 || line >= count) return null;
  const { bytes } = source;
  let end = startByte[line + 1];
  if (line < count - 1) end -= bytes[end - 1] === 10 && bytes[end - 2] === 13 ? 2 : 1;
  return [startByte[line], end];
}

// The button that shows the source's characters the difference concerns, or its source line
// (for a names line missing or late), or nothing when it concerns none.
function sourceLink(difference, source) {
  let words;
  if (difference.first_offset >= 0) {
    words = `Show in the source: ${bytesText(difference.first_offset, difference.end_offset)}`;
  } else if (lineBytes(source, difference.listing_line)) {
    words = `Show source line ${difference.listing_line}`;
  } else {
    return null;
  }
  const button = element('button', 'difference-link', words);
  button.type = 'button';
  button.addEventListener('click', () => showDifferenceInSource(source, difference));
  return button;
}

// Draws `differences` into `list` a slice at a time, while the comparison shown is `token`'s.
function drawSlices(list, differences, source, token) {
  let at = 0;
  const slice = () => {
    if (token !== state.compareToken) return;
    const items = differences.slice(at, at + sliceCount);
    list.append(...items.map((difference) => differenceItem(difference, sourceLink(difference, source))));
    at += items.length;
    if (at < differences.length) afterFrame(slice);
  };
  slice();
}

function faultGroup({ fault, rule, count, differences }, source, token) {
  const heading = element('h3', '', element('code', '', fault), ` ${plural(count, 'difference', 'differences')}`);
  const list = element('ol', 'differences');
  const group = element('section', 'fault', heading, element('p', 'rule', rule), list);
  group.dataset.fault = fault;
  drawSlices(list, differences.slice(0, firstShown), source, token);
  const unsent = count - differences.length;
  const rest = unsent > 0 ? ` (${plural(unsent, 'other is', 'others are')} not shown)` : '';
  if (differences.length > firstShown) {
    const more = element('button', 'more', `Show ${differences.length - firstShown} more${rest}`);
    more.type = 'button';
    more.addEventListener('click', () => {
      more.remove();
      drawSlices(list, differences.slice(firstShown), source, token);
    });
    group.append(more);
  } else if (unsent > 0) {
    group.append(element('p', 'more', `${plural(unsent, 'other is', 'others are')} not shown.`));
  }
  return group;
}

// A highlight that "Show in the source" made, taken away: it belongs to the comparison shown.
function clearShownDifference() {
  if (!state.differenceShown) return;
  state.differenceShown = false;
  state.editor.setCurrent([]);
  setListingHighlight('current', []);
  if (recordLine.dataset.from === 'comparison') {
    recordLine.textContent = '';
    delete recordLine.dataset.from;
  }
}

function showComparison(source, answer, what, note) {
  clearShownDifference();
  const { faults, count } = answer;
  state.comparison = { source, answer };
  const found = count > 0;
  const verdict = element('strong', '', answer.verdict);
  verdictLine.replaceChildren('Verdict: ', verdict, ` for ${what}.`);
  verdictLine.className = found ? 'wrong' : 'accepted';
  summaryVerdict.textContent = `: ${answer.verdict}`;
  result.classList.remove('stale');
  const parts = note ? [element('p', 'note', note)] : [];
  const { listedLines } = answer;
  if (found && listedLines && listedLines.listed >= 3 && 2 * listedLines.shared < listedLines.listed) {
    const { listed, shared } = listedLines;
    parts.push(
      element(
        'p',
        'note another',
        `Of its ${listed} listed lines, ${shared} are this source's: is it the output for another source?`,
      ),
    );
  }
  if (!found) {
    parts.push(element('p', '', "It is the console program's output for this source."));
  } else {
    const names = faults.map((group) => `${group.fault} (${group.count})`).join(', ');
    const counted = `${plural(count, 'difference', 'differences')}, of ${plural(faults.length, 'fault', 'faults')}`;
    parts.push(element('p', 'faults', `${counted}: ${names}.`));
    parts.push(...faults.map((group) => faultGroup(group, source, state.compareToken)));
  }
  result.replaceChildren(...parts);
  result.dataset.compared = state.compareToken;
}

// Brings `element` into the window when the page itself scrolls (at phone width, or with the
// comparison open): its top near the window's.
function bringIntoWindow(shown) {
  const box = shown.getBoundingClientRect();
  if (box.top >= 0 && box.bottom <= window.innerHeight) return;
  window.scrollBy(0, box.top - 8);
}

// The difference's characters (or its source line) highlighted in the editor and scrolled to,
// and its output line in the listing; while the listing shown is the one compared.
function showDifferenceInSource(source, difference) {
  if (!state.listed || state.listed.source !== source) return;
  const [first, end] =
    difference.first_offset >= 0
      ? [difference.first_offset, difference.end_offset]
      : lineBytes(source, difference.listing_line);
  const range = editorRange(first, end, source);
  state.editor.setCurrent([{ ...range, kind: 'current' }]);
  bringIntoWindow($('editor'));
  state.editor.reveal(range.from, range.to);
  const line = outputLineElement(difference.output_line);
  setListingHighlight('current', line ? [elementRange(line)] : []);
  setListingHighlight('literal', []);
  if (line) showInListing(line);
  state.differenceShown = true;
  const what =
    difference.first_offset >= 0 ? `${bytesText(first, end)} of the source` : `source line ${difference.listing_line}`;
  recordLine.textContent = `The difference concerns ${what}, highlighted in the editor.`;
  recordLine.dataset.from = 'comparison';
}

function showFailure(message) {
  clearShownDifference();
  state.comparison = null;
  verdictLine.textContent = `The comparison could not run: ${message}`;
  verdictLine.className = 'wrong';
  summaryVerdict.textContent = '';
  result.replaceChildren();
  result.dataset.compared = state.compareToken;
}

// Of the answers for the readings of one output, the one accepted, or the one with fewest
// differences (the first of equals).
function bestAnswer(answers) {
  let best = 0;
  answers.forEach((answer, k) => {
    if (answer.count < answers[best].count) best = k;
  });
  return best;
}

// Compares the output kept with the console program's output for the source listed; the
// comparison asked for last wins. A paste is read into bytes in the worker, in each of its
// readings, and the closer one shown.
export function compareListed() {
  const source = state.listed && state.listed.source;
  if (!state.received || !source) return;
  const token = ++state.compareToken;
  result.classList.add('stale');
  // Copies handed over, not cloned: the page keeps its own.
  const sourceBytes = source.bytes.slice();
  const expected = state.listed.output.slice();
  const buffers = [sourceBytes.buffer, expected.buffer];
  const compare = { source: sourceBytes, expected };
  const { bytes, name, text } = state.received;
  if (bytes) {
    compare.received = bytes.slice();
    buffers.push(compare.received.buffer);
  } else {
    compare.pasted = text;
  }
  judgingAddress().then(
    (address) => {
      if (token !== state.compareToken) return;
      const worker = new Worker(address);
      worker.onmessage = ({ data }) => {
        worker.terminate();
        if (token !== state.compareToken) return;
        if (!data.answers) {
          showFailure(data.failure);
          return;
        }
        const answer = data.answers[bestAnswer(data.answers)];
        showComparison(source, answer, receivedWords(answer, name), bytes ? '' : pasteNote(answer, data.answers.length > 1));
      };
      worker.onerror = (event) => {
        worker.terminate();
        if (token === state.compareToken) showFailure(event.message);
      };
      worker.postMessage({ files: [], compare }, buffers);
    },
    (error) => {
      if (token === state.compareToken) showFailure(error.message);
    },
  );
}

const byteCount = (count) => plural(count, 'byte', 'bytes');

// What was compared, in words: the file, or the pasted text as it was read.
function receivedWords({ reading, length }, name) {
  if (reading === 'bytes') return `the file ${name} (${byteCount(length)}, compared byte for byte)`;
  const read = reading === 'latin1' ? ', each character as one byte' : '';
  return `the pasted text (${byteCount(length)}, its line ends taken as CR LF${read})`;
}

function pasteNote({ highBytes }, doubtful) {
  if (!highBytes) return '';
  const read = doubtful
    ? ' Its characters were read both as UTF-8 and as one byte each (as the listing shows them), and the closer reading is judged.'
    : '';
  return (
    'The source holds bytes above 127, which a pasted text may not carry as they are.' +
    `${read} To compare every byte as your program wrote it, open its output file.`
  );
}

function receive(received) {
  state.received = received;
  compareListed();
}

function forget() {
  clearShownDifference();
  state.received = null;
  state.comparison = null;
  ++state.compareToken;
  verdictLine.textContent = '';
  summaryVerdict.textContent = '';
  result.replaceChildren();
}

// `bytes`, an output named `name`, compared byte for byte with each listing, the panel open.
export function compareWith(bytes, name) {
  ++state.receiveToken;
  clearTimeout(state.pasteTimer);
  pasteArea.value = '';
  $('compare').open = true;
  receive({ bytes, name });
}

// The received output's ways in: a file opened, or text pasted or typed.
export function connectComparison() {
  // The judging is loaded as the panel opens, before an output is given: its script's start-up on
  // the page's thread is then not part of a comparison's wait.
  $('compare').addEventListener('toggle', () => {
    if ($('compare').open) judgingAddress().catch(() => {});
  });
  $('compare-open').addEventListener('click', () => $('compare-file').click());
  $('compare-file').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (!file) return;
    const token = ++state.receiveToken;
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (token !== state.receiveToken) return;
      clearTimeout(state.pasteTimer);
      pasteArea.value = '';
      receive({ bytes, name: file.name });
    } catch (error) {
      if (token !== state.receiveToken) return;
      showFailure(`${file.name} cannot be read: ${error.message}`);
    }
  });
  pasteArea.addEventListener('input', () => {
    clearTimeout(state.pasteTimer);
    const token = ++state.receiveToken;
    state.pasteTimer = setTimeout(() => {
      if (token !== state.receiveToken) return;
      if (pasteArea.value === '') {
        forget();
        return;
      }
      receive({ text: pasteArea.value });
    }, pastePause);
  });
}
