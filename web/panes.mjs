// The panes kept in step: the pane the student last pointed into, touched or used the keyboard
// in leads, and the other follows its scrolls to the same source line.
import { $, state } from './state.mjs';
import { listedLineElement, listingTop, topListedLine } from './view.mjs';

const listingPane = $('listing');

// However long the leader's scroll goes on, the other pane follows; the scrolls the page makes in
// the other pane move nothing back.
export function paneScrolled(pane) {
  if (pane !== state.leader || state.syncFrame) return;
  state.syncFrame = requestAnimationFrame(() => {
    state.syncFrame = 0;
    if (pane === 'editor') followEditor();
    else followListing();
  });
}

// The greeting above the first listed line and the closing lines below the last carry no line:
// at either end of its scroll a pane brings the other to the same end.
const atTop = (element) => element.scrollTop <= 0;
const atBottom = (element) => element.scrollTop + element.clientHeight >= element.scrollHeight - 1;

function followEditor() {
  const scroller = state.editor.view.scrollDOM;
  if (atTop(scroller)) listingPane.scrollTop = 0;
  else if (atBottom(scroller)) listingPane.scrollTop = listingPane.scrollHeight;
  else {
    const element = listedLineElement(state.editor.topLine());
    if (element) listingPane.scrollTop += element.getBoundingClientRect().top - listingTop();
  }
}

function followListing() {
  const scroller = state.editor.view.scrollDOM;
  if (atTop(listingPane)) scroller.scrollTop = 0;
  else if (atBottom(listingPane)) scroller.scrollTop = scroller.scrollHeight;
  else {
    const line = topListedLine();
    if (line !== null) state.editor.scrollToLine(line);
  }
}

// The events that make a pane the leader, and the listing's scrolls (the editor reports its own).
export function connectPanes() {
  const leads = ['wheel', 'touchstart', 'pointerdown', 'pointerover', 'keydown', 'focusin'];
  for (const [pane, element] of [['editor', $('editor')], ['listing', listingPane]]) {
    for (const type of leads) {
      element.addEventListener(type, () => (state.leader = pane), { capture: true, passive: true });
    }
  }
  listingPane.addEventListener('scroll', () => paneScrolled('listing'));
}
