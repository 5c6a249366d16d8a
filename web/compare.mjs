// "Compare with your output": an output received from another scanner, opened as a file (every
// byte as it is) or pasted (its line ends taken as CR LF), judged against the console program's
// output for the source listed, by the judge's comparison in the scanner's module (worker.mjs).
// The page shows the verdict, the judge's explanation, the first output line that differs in
// both, and links the difference to the source's characters it concerns. Each new listing is
// compared again with the output kept.
import { pastedBytes } from './encodings.mjs';
import { $, state } from './state.mjs';
import { workerAddress } from './program.mjs';
import { editorRange } from './ranges.mjs';
import { elementRange, outputLineElement, setListingHighlight, showInListing } from './view.mjs';

const pastePause = 300; // ms without typing in the text area before it is compared
const result = $('compare-result');
const verdictLine = $('compare-verdict');
const summaryVerdict = $('compare-summary-verdict');
const pasteArea = $('compare-text');

// The output line a difference falls on, in words, by the judge's kind of line.
const lineKinds = {
  dialogue: 'the dialogue before the listing',
  listed: 'a listed source line',
  names: 'the names and marks under a listed line',
  closing: 'the closing line',
  report: 'the run-time error report',
  'past-end': 'past the end of the expected output',
};

// An output line's bytes (one code unit each) as shown: printable ASCII as itself, every other
// byte as its value in hexadecimal, in a box.
function bytesShown(text) {
  const shown = document.createElement('code');
  for (const [part] of text.matchAll(/[\x20-\x7e]+|[^\x20-\x7e]/g)) {
    const code = part.charCodeAt(0);
    if (code >= 0x20 && code <= 0x7e) {
      shown.append(part);
      continue;
    }
    const box = document.createElement('span');
    box.className = 'byte';
    box.title = `byte ${code}`;
    box.textContent = code.toString(16).toUpperCase().padStart(2, '0');
    shown.append(box);
  }
  return shown;
}

function element(tag, className, ...children) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  made.append(...children);
  return made;
}

// Where the difference is, in words.
function placeText(difference) {
  const where = difference.listing_line >= 0 ? `, of source line ${difference.listing_line}` : '';
  const kind = lineKinds[difference.kind] || difference.kind;
  return `Output line ${difference.output_line}: ${kind}${where}.`;
}

function linesTable(difference) {
  const table = element('table', 'compare-lines');
  for (const [name, text] of [
    ['expected', difference.expected],
    ['received', difference.received],
  ]) {
    const row = table.insertRow();
    const heading = element('th', '', name);
    heading.scope = 'row';
    row.append(heading);
    row.insertCell().append(bytesShown(text));
  }
  return table;
}

// The source bytes the difference concerns, in words: none for a mark made where the source
// had ended.
function bytesText({ first_offset: first, end_offset: end }) {
  if (end === first) return 'the end';
  return end - first > 1 ? `bytes ${first} to ${end - 1}` : `byte ${first}`;
}

// The button that shows the source's characters the difference concerns.
function sourceLink(difference) {
  const words = `Show in the source: ${bytesText(difference)}`;
  const button = element('button', 'difference-link', words);
  button.type = 'button';
  button.addEventListener('click', showDifferenceInSource);
  return button;
}

function showComparison(source, difference) {
  state.comparison = { source, difference };
  const found = difference.kind !== 'none';
  const { what } = state.received;
  const verdict = element('strong', '', difference.verdict);
  verdictLine.replaceChildren('Verdict: ', verdict, ` for ${what}.`);
  verdictLine.className = found ? 'wrong' : 'accepted';
  summaryVerdict.textContent = `: ${difference.verdict}`;
  result.classList.remove('stale');
  result.dataset.compared = state.compareToken;
  if (!found) {
    result.replaceChildren(element('p', '', "It is the console program's output for this source."));
    return;
  }
  const parts = [element('p', 'explanation', difference.explanation)];
  parts.push(element('p', 'compare-place', placeText(difference)), linesTable(difference));
  if (difference.first_offset >= 0) parts.push(sourceLink(difference));
  result.replaceChildren(...parts);
}

// The difference's characters highlighted in the editor, scrolled to, and its output line in the
// listing; while the listing shown is the one compared.
function showDifferenceInSource() {
  const { source, difference } = state.comparison;
  if (!state.listed || state.listed.source !== source) return;
  const range = editorRange(difference.first_offset, difference.end_offset, source);
  state.editor.setCurrent([{ ...range, kind: 'current' }]);
  state.editor.reveal(range.from, range.to);
  const line = outputLineElement(difference.output_line);
  setListingHighlight('current', line ? [elementRange(line)] : []);
  setListingHighlight('literal', []);
  if (line) showInListing(line);
  $('record').textContent =
    `The difference concerns ${bytesText(difference)} of the source, highlighted in the editor.`;
}

function showFailure(message) {
  state.comparison = null;
  verdictLine.textContent = `The comparison could not run: ${message}`;
  verdictLine.className = 'wrong';
  summaryVerdict.textContent = '';
  result.replaceChildren();
  result.dataset.compared = state.compareToken;
}

// Compares the output kept with the console program's output for the source listed; the
// comparison asked for last wins.
export function compareListed() {
  const source = state.listed && state.listed.source;
  if (!state.received || !source) return;
  const token = ++state.compareToken;
  result.classList.add('stale');
  const worker = new Worker(workerAddress);
  worker.onmessage = ({ data }) => {
    worker.terminate();
    if (token !== state.compareToken) return;
    if (data.difference) showComparison(source, data.difference);
    else showFailure(data.failure);
  };
  worker.onerror = (event) => {
    worker.terminate();
    if (token === state.compareToken) showFailure(event.message);
  };
  const compare = { source: source.bytes, received: state.received.bytes };
  worker.postMessage({ files: [], compare });
}

function receive(bytes, what) {
  state.received = { bytes, what };
  compareListed();
}

function forget() {
  state.received = null;
  state.comparison = null;
  ++state.compareToken;
  verdictLine.textContent = '';
  summaryVerdict.textContent = '';
  result.replaceChildren();
}

const byteCount = (bytes) => `${bytes.length} ${bytes.length === 1 ? 'byte' : 'bytes'}`;

// The received output's ways in: a file opened, or text pasted or typed.
export function connectComparison() {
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
      receive(bytes, `the file ${file.name} (${byteCount(bytes)}, compared byte for byte)`);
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
      const bytes = pastedBytes(pasteArea.value);
      receive(bytes, `the pasted text (${byteCount(bytes)}, its line ends taken as CR LF)`);
    }, pastePause);
  });
}
