// The Symbols panel: every symbol, what it stands for and how often it occurs here; one chosen
// is highlighted in both panes.
import { symbolMeanings, symbolNames } from './records.mjs';
import { $, state } from './state.mjs';
import { recordRange } from './ranges.mjs';
import { elementRange, escapeHtml, nameElement, setListingHighlight } from './view.mjs';

const recordLine = $('record');

export function fillLegend() {
  const { table, symbols } = state.listed.records;
  const counts = new Array(symbolNames.length).fill(0);
  for (const i of symbols) ++counts[table.kind[i]];
  const rows = symbolNames.map(
    (name, ordinal) =>
      `<tr><td><button type="button" data-ordinal="${ordinal}" aria-pressed="${ordinal === state.chosen}">` +
      `${name}</button></td><td>${escapeHtml(symbolMeanings[ordinal])}</td><td>${counts[ordinal]}</td></tr>`,
  );
  $('legend-rows').innerHTML = rows.join('');
  $('legend-total').textContent = `${symbols.length} symbols, ${state.listed.records.marks.length} marks`;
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
