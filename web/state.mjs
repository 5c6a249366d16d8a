// The page's state, all in one place: what the page holds between one event and the next.
export const state = {
  editor: null, // the editor (editor.mjs)
  fileName: 'source.pas', // the name of the source shown, for its download
  edited: false, // the source has been edited since it was opened
  workers: [], // the runs in progress
  running: null, // the source being listed: {bytes, map, the editor's changes since}
  listed: null, // the listing shown, with its source and its records
  latestShown: null, // the last run shown, a listing or not
  afterListing: [], // what waits for the listing in progress
  typingTimer: 0, // set while a listing waits for a pause in the typing
  textTimer: 0, // set while the editor waits to take a source's text
  renderToken: 0, // counts the listings put on the page; a newer one stops an older one
  chunks: [], // the listing's chunks on the page: {element, firstLine, firstName}
  current: null, // the item held in the listing: {element, record}
  reveal: null, // the range the editor will scroll to once a frame is painted
  jumping: false, // the editor's cursor is put where the listing points
  tapped: false, // the last press on the listing was a touch
  leader: null, // the pane whose scrolls the other follows: 'editor' or 'listing'
  syncFrame: 0, // a frame that will bring the other pane into step
  chosen: -1, // the symbol chosen in the legend
  address: {
    keep: false, // an address that could not be read is left as it is
    behind: false, // the source has changed since the address was set
  },
  downloadAddress: '', // the object address of the last download
  openToken: 0, // counts the files opened: the one opened last wins
  received: null, // the output compared with each listing's source: {bytes, name} of a file, or
  // {text} pasted, read into bytes by the comparison's worker
  differenceShown: false, // "Show in the source" has highlighted a difference
  receiveToken: 0, // counts the outputs opened or pasted: the last one wins
  pasteTimer: 0, // set while pasted text waits for a pause in the typing
  comparison: null, // the comparison shown: {source, answer}, the source the listing's
  compareToken: 0, // counts the comparisons asked for: the one asked last wins
};

export const $ = (id) => document.getElementById(id);
