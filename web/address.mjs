// The source's ways in and out: the address that keeps it, the files opened and dropped, the
// examples, the listing's download; and what an edit does.
import { decodeSource, encodeSource, latin1ToBytes } from './encodings.mjs';
import { base64urlDecode, base64urlEncode, readFragment } from './fragment.mjs';
import { $, state } from './state.mjs';
import { editorSource, listEditor, listSource, sourceName } from './runs.mjs';

const typingPause = 150; // ms without typing before the source is listed again
const maxAddressLength = 2000000; // the longest address Chromium keeps is 2 MiB
const statusLine = $('status');
const exampleList = $('examples');
// examples (examples.js): each example's bytes in base64, by its file name.
/* global examples */
const exampleBytes = (name) => latin1ToBytes(atob(examples[name]));

// An edited source says so in its heading, in the example list and in the listing's file name.
function showEdited(now) {
  state.edited = now;
  $('source-name').textContent = state.edited ? `${state.fileName} (edited)` : state.fileName;
  const placeholder = exampleList.options[0];
  if (state.edited && exampleList.value) exampleList.value = '';
  placeholder.textContent = state.edited ? `${state.fileName} (edited)` : 'choose…';
}

export function sourceEdited(update) {
  const byStudent = ['input', 'delete', 'undo', 'redo', 'move'];
  if (update.transactions.some((tr) => byStudent.some((event) => tr.isUserEvent(event)))) {
    showEdited(true);
  }
  if (state.running) state.running.since = state.running.since.compose(update.changes);
  if (state.listed) state.listed.source.since = state.listed.source.since.compose(update.changes);
  state.address.keep = false;
  state.address.behind = true;
  clearTimeout(state.typingTimer);
  state.typingTimer = setTimeout(() => {
    listEditor();
    state.afterListing.push(keepInAddress);
  }, typingPause);
}

// The source and its name are kept in the address, compressed, so that a link to the page shows
// this listing and a reload keeps it.
async function keepInAddress(source) {
  if (state.address.keep) return;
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
  if (state.running) return; // a newer source is being listed
  address += `&name=${encodeURIComponent(state.fileName)}`;
  const fits = address.length <= maxAddressLength;
  history.replaceState(null, '', fits ? address : location.pathname + location.search);
  state.address.behind = false;
  if (!fits) statusLine.textContent = 'This source is too large to keep in the address.';
}

// A reload before the address caught up with the source takes the source as it is now: the
// tab's session keeps it, for this very address.
const pendingKey = 'pascals-scan source';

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
  state.fileName = name;
  showEdited(name in examples && base64urlEncode(bytes) !== base64urlEncode(exampleBytes(name)));
  state.current = null;
  clearTimeout(state.typingTimer);
  state.typingTimer = 0;
  // Listed at once, the workers starting while the editor takes the text in a task of its own: a
  // large source takes a while to do both.
  listSource(encodeSource(text, ends), ends, text.length);
  clearTimeout(state.textTimer);
  state.textTimer = setTimeout(() => state.editor.setText(text, ends, ends[0] || '\r\n'));
}

function userSource(bytes, name) {
  state.address.keep = false;
  state.address.behind = true;
  setSource(bytes, name);
  state.afterListing.push(keepInAddress);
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

export async function openAddress(first = false) {
  const pending = first && pendingSource();
  if (pending) {
    userSource(base64urlDecode(pending.src), pending.name);
    return;
  }
  const { bytes, name, problems } = await sourceFromAddress();
  const words = problems.length ? `The address is left as it is: ${problems.join('; ')}.` : '';
  if (bytes) {
    setSource(bytes, name || sourceName);
    state.address.keep = problems.length > 0;
  } else if (location.hash) {
    state.address.keep = true;
    setSource(exampleBytes('primes.pas'), 'primes.pas');
    exampleList.value = 'primes.pas';
  } else {
    showExample('primes.pas', false);
  }
  if (words) state.afterListing.push(() => (statusLine.textContent += `. ${words}`));
}

// The file opened last wins, however long each takes to read.
async function openFile(file) {
  const token = ++state.openToken;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (token !== state.openToken) return;
    exampleList.value = '';
    userSource(bytes, file.name);
  } catch (error) {
    if (token === state.openToken) statusLine.textContent = `${file.name} cannot be read: ${error.message}`;
  }
}

// `bytes` opened as the source `name`, as a file opened is.
export function openSourceBytes(bytes, name) {
  ++state.openToken;
  exampleList.value = '';
  userSource(bytes, name);
}

function showExample(name, kept = true) {
  exampleList.value = name;
  const bytes = exampleBytes(name);
  if (kept) userSource(bytes, name);
  else setSource(bytes, name);
}

// The tools' events: a file opened or dropped, an example chosen, the listing downloaded; the
// address changed.
export function connectSources() {
  for (const name of Object.keys(examples).sort()) exampleList.add(new Option(name, name));
  window.addEventListener('pagehide', () => {
    if (state.address.keep || !state.address.behind) return;
    const pending = { address: location.href, src: base64urlEncode(editorSource()), name: state.fileName };
    try {
      sessionStorage.setItem(pendingKey, JSON.stringify(pending));
    } catch {
      // Too large for the session: the address's own source is shown.
    }
  });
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

  exampleList.addEventListener('change', () => {
    if (exampleList.value) showExample(exampleList.value);
  });

  // The listing of the source as it is now: one that is older waits for the new one.
  $('download').addEventListener('click', () => {
    const save = () => {
      if (!state.listed) return;
      URL.revokeObjectURL(state.downloadAddress);
      state.downloadAddress = URL.createObjectURL(new Blob([state.listed.output]));
      const link = document.createElement('a');
      link.href = state.downloadAddress;
      link.download = `${state.fileName.replace(/\.pas$/i, '')}${state.edited ? '-edited' : ''}.listing`;
      link.click();
    };
    if (state.typingTimer) listEditor();
    if (state.running) state.afterListing.push(save);
    else save();
  });

  window.addEventListener('hashchange', () => openAddress());
}
