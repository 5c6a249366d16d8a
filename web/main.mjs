// The page: the source in an editor, the program run on it in a worker as one types, and the
// listing shown as the program writes it, its names and marks linked to the source's characters.
// Bundled by esbuild into page.js.
import { connectSources, openAddress, sourceEdited } from './address.mjs';
import { connectComparison } from './compare.mjs';
import { createEditor } from './editor.mjs';
import { connectLegend } from './legend.mjs';
import { connectLinks, hoverEnded, pointAt, recordHelp } from './links.mjs';
import { connectPanes, paneScrolled } from './panes.mjs';
import { connectPractice } from './practice.mjs';
import { editorSource, startRun } from './runs.mjs';
import { $, state } from './state.mjs';

state.editor = createEditor($('editor'), {
  changed: sourceEdited,
  caret: (pos) => pointAt(pos, 'caret'),
  pointer: (pos) => (pos === null ? hoverEnded('editor') : pointAt(pos, 'pointer')),
  scrolled: () => paneScrolled('editor'),
});
connectLinks();
connectPanes();
connectLegend();
connectSources();
connectComparison();
connectPractice();
$('record').textContent = recordHelp;
// With a panel open the page scrolls as a whole (page.css).
for (const panel of [$('compare'), $('practice')]) {
  panel.addEventListener('toggle', () => {
    document.body.classList.toggle('panel-open', $('compare').open || $('practice').open);
  });
}
openAddress(true);

// For the browser tests and a look from the console: the editor, its bytes, a run.
window.pascalsPage = { state, editorSource, startRun };
