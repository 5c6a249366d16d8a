// The Symbols panel: every symbol, what it stands for and how often it occurs here; one chosen
// is highlighted in both panes.
import { markMeaning, marks, symbolMeanings, symbolNames } from './records.mjs';
import { $, state } from './state.mjs';
import { plural, recordRange } from './ranges.mjs';
import { elementRange, escapeHtml, nameElement, setListingHighlight } from './view.mjs';

const recordLine = $('record');

// The counts in words: a mark the listing dropped (one within three columns of the one before on
// its line) is counted among the marks but shows no caret.
function totalText(symbolCount, marks, table) {
  const shown = marks.filter((i) => table.flag[i] === 1).length;
  const dropped = marks.length - shown;
  const words = `${plural(symbolCount, 'symbol', 'symbols')}, ${plural(marks.length, 'mark', 'marks')}`;
  if (dropped === 0) return `${words}.`;
  return (
    `${words}: ${plural(shown, 'caret', 'carets')} shown, ${dropped} dropped (the listing shows ` +
    'no caret within three columns of the one before it on its line).'
  );
}

// What the marks' numbers mean, from the scanner's list.
const marksText =
  'A mark ^N under a listed line points at the character the scanner was at when it found ' +
  `error N: ${Object.entries(marks)
    .map(([number]) => `${number}, ${markMeaning(Number(number))}`)
    .join('; ')}. Lines are counted from 0 and columns from 1, as the listing counts them.`;

export function fillLegend() {
  $('legend-marks').textContent = marksText;
  const { table, symbols } = state.listed.records;
  const counts = new Array(symbolNames.length).fill(0);
  for (const i of symbols) ++counts[table.kind[i]];
  const rows = symbolNames.map(
    (name, ordinal) =>
      `<tr><td><button type="button" data-ordinal="${ordinal}" aria-pressed="${ordinal === state.chosen}">` +
      `${name}</button></td><td>${escapeHtml(symbolMeanings[ordinal])}</td><td>${counts[ordinal]}</td></tr>`,
  );
  $('legend-rows').innerHTML = rows.join('');
  $('legend-total').textContent = totalText(symbols.length, state.listed.records.marks, table);
  if (state.chosen >= 0) choose(state.chosen);
}

// Highlights the occurrences of symbol `ordinal`, or none for -1.
function choose(ordinal) {
  state.chosen = ordinal;
  for (const button of $('legend-rows').querySelectorAll('button')) {
    button.setAttribute('aria-pressed', String(Number(button.dataset.ordinal) === ordinal));
  }
  const records = state.listed && state.listed.records;
  if (!records || ordinal < 0) {
    state.editor.setMarks('chosen', []);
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
  state.editor.setMarks('chosen', ranges);
  const elements = names.map(nameElement).filter(Boolean).map(elementRange);
  setListingHighlight('chosen', elements);
  if (ranges.length) {
    state.editor.reveal(ranges[0].from, ranges[0].to);
    recordLine.textContent = `${symbolNames[ordinal]}: ${ranges.length} in this source.`;
  } else {
    recordLine.textContent = `${symbolNames[ordinal]}: none in this source.`;
  }
}

// The panel's events: a symbol chosen or let go; the panel closed on Escape and on a click
// outside it.
export function connectLegend() {
  const legend = $('legend');
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !legend.open) return;
    legend.open = false;
    if (legend.contains(document.activeElement)) $('legend-toggle').focus();
  });
  document.addEventListener('pointerdown', (event) => {
    if (legend.open && !legend.contains(event.target)) legend.open = false;
  });

  $('legend-rows').addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    const ordinal = Number(button.dataset.ordinal);
    choose(ordinal === state.chosen ? -1 : ordinal);
  });
}
