// What the page reads from the program's output and from its source: which output line is what,
// where each mark points, and the bytes behind the editor's text. Plain functions, shared by the
// page and its tests under node.
'use strict';

// The marks of the README's table.
const markMeanings = {
  21:
    'a number literal out of range: more than 15 integer digits, above 2147483647, ' +
    'or a scale above 308',
  24: 'a character that begins no symbol',
  38: "an empty quoted literal ''",
};

// The exit statuses of the README's table.
function exitMeaning(status) {
  const meanings = {
    0: 'the source was listed to its end',
    2: 'the named file does not exist',
    3: 'a directory on its path does not exist',
    4: 'too many open files',
    5: 'access refused, or the name is a directory',
    12: 'memory ran out',
    101: 'standard output cannot be written',
    162: 'an input/output error while opening or reading',
  };
  return meanings[status] || `the system's error number ${status}`;
}

// One character per byte (ISO 8859-1), as the listing is shown.
function bytesToLatin1(bytes) {
  const parts = [];
  for (let start = 0; start < bytes.length; start += 8192) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(start, start + 8192)));
  }
  return parts.join('');
}

function latin1ToBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// The editor holds one character per source byte, ISO 8859-1, but for these: a tab and a line
// end are themselves; other control bytes (CR too, where it is not part of the source's CR LF
// line ends) and DEL are shown as their control pictures (U+2400...). A character the editor
// cannot hold as one byte is kept as its UTF-8 bytes.
const controlPictures = 0x2400;
const deletePicture = 0x2421;

// The editor's text of a source, and its line ends: 'crlf' when every line end is CR LF (then
// the text shows them as plain line ends), 'lf' otherwise.
function sourceToText(bytes) {
  let crlf = true;
  for (let i = 0; i < bytes.length && crlf; ++i) {
    if (bytes[i] === 13) crlf = bytes[i + 1] === 10;
    else if (bytes[i] === 10) crlf = i > 0 && bytes[i - 1] === 13;
  }
  const parts = [];
  let run = 0; // start of the bytes not yet taken
  const flush = (end) => {
    if (end > run) parts.push(bytesToLatin1(bytes.subarray(run, end)));
  };
  for (let i = 0; i < bytes.length; ++i) {
    const byte = bytes[i];
    if (byte >= 32 && byte !== 127) continue;
    if (byte === 9 || byte === 10) continue;
    flush(i);
    run = i + 1;
    if (crlf && byte === 13) continue; // the LF that follows stands for both
    parts.push(String.fromCharCode(byte === 127 ? deletePicture : controlPictures + byte));
  }
  flush(bytes.length);
  return { text: parts.join(''), lineEnds: crlf ? 'crlf' : 'lf' };
}

// Whether the editor's text holds a surrogate pair at `i`: one character of 4 UTF-8 bytes. A
// surrogate alone is a character of its own, written as U+FFFD.
function pairAt(text, i) {
  return (
    (text.charCodeAt(i) & 0xfc00) === 0xd800 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00
  );
}

// The bytes of the editor's character at `i`, as textToSource writes it.
function charByteCount(text, i, lineEnds) {
  const code = text.charCodeAt(i);
  if (code === 10) return lineEnds === 'crlf' ? 2 : 1;
  if (code <= 0xff || (code >= controlPictures && code < controlPictures + 32)) return 1;
  if (code === deletePicture) return 1;
  if (code < 0x800) return 2;
  return pairAt(text, i) ? 4 : 3;
}

function textToSource(text, lineEnds) {
  const bytes = new Uint8Array(3 * text.length); // the most any character takes, per code unit
  const utf8 = new TextEncoder();
  let length = 0;
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code === 10 && lineEnds === 'crlf') {
      bytes[length++] = 13;
      bytes[length++] = 10;
    } else if (code <= 0xff) {
      bytes[length++] = code;
    } else if (code >= controlPictures && code < controlPictures + 32) {
      bytes[length++] = code - controlPictures;
    } else if (code === deletePicture) {
      bytes[length++] = 127;
    } else {
      const units = pairAt(text, i) ? 2 : 1;
      length += utf8.encodeInto(text.slice(i, i + units), bytes.subarray(length)).written;
      i += units - 1;
    }
  }
  return bytes.slice(0, length);
}

// The offset in the editor's text of source byte `offset`.
function textOffsetOf(text, lineEnds, offset) {
  let bytes = 0;
  let i = 0;
  while (i < text.length && bytes < offset) {
    bytes += charByteCount(text, i, lineEnds);
    i += pairAt(text, i) ? 2 : 1;
  }
  return i;
}

// The offset in the source of listed line `line` (from 0) at stored position `position` (from 1),
// by the listing's rules: CR LF, CR and LF each end a line; a visible byte takes one position, a
// tab as many blanks as reach the next position 8k + 1, other control bytes none. A position past
// the line's characters is its end.
function sourceOffsetOf(bytes, line, position) {
  let i = 0;
  for (let ended = 0; ended < line && i < bytes.length; ++i) {
    if (bytes[i] === 10 || (bytes[i] === 13 && bytes[i + 1] !== 10)) ++ended;
  }
  let taken = 0;
  for (; i < bytes.length; ++i) {
    const byte = bytes[i];
    if (byte === 10 || byte === 13) break;
    if (byte === 9) {
      do ++taken;
      while (taken % 8 !== 1);
    } else if (byte >= 32) {
      ++taken;
    } else {
      continue;
    }
    if (taken >= position) break;
  }
  return i;
}

// The run-time error report at the end of a failed run's output, or -1.
function reportStart(output, status) {
  const start = output.lastIndexOf(`Runtime error ${status} at 0x`);
  const report = /^Runtime error \d+ at 0x[0-9A-F]{8}\r\n(  0x[0-9A-F]{8}\r\n)+\r\n$/;
  return start >= 0 && report.test(output.slice(start)) ? start : -1;
}

const listedLine = /^ *(\d+) {2}/;
const namesToken = /([a-z]+ )|( \*\*\*\*)|( +)\^( *\d+)/y;

// The marks in a line of symbol names: each with its place in the line's text, its number and the
// column it points at, counted as the program places it: the blanks in front of the caret are
// counted from the previous mark's column plus 3.
function marksIn(text) {
  const marks = [];
  let afterLast = 0;
  namesToken.lastIndex = 0;
  for (let match; namesToken.lastIndex < text.length && (match = namesToken.exec(text)); ) {
    if (match[4] === undefined) continue;
    const column = afterLast + match[3].length;
    afterLast = column + 3;
    const start = match.index + match[3].length;
    marks.push({ start, end: namesToken.lastIndex, number: Number(match[4]), column });
  }
  return marks;
}

// The program's output (one character per byte) read line by line. Each line has a kind:
// 'dialogue' (the greeting and the prompt), 'listed' (with its number), 'names' (the symbol names
// under a listed line and its marks, with the listed line's number), 'gap' (the empty line after
// marks), 'closing' (the message after the last line) and 'report' (the run-time error report of
// a failed run). `ended` tells whether the last line was ended.
function readOutput(output, status) {
  const start = status === 0 ? -1 : reportStart(output, status);
  const body = start < 0 ? output : output.slice(0, start);
  const texts = body.split('\r\n');
  const ended = texts[texts.length - 1] === '';
  if (ended) texts.pop();
  const lines = [];
  let previous = null;
  for (const text of texts) {
    let line;
    if (lines.length < 3) {
      line = { kind: 'dialogue', text };
    } else if (previous.kind === 'listed') {
      const marks = text.includes('^') ? marksIn(text) : [];
      line = { kind: 'names', text, line: previous.line, marks };
    } else if (previous.kind === 'names' && previous.marks.length > 0 && text === '') {
      line = { kind: 'gap', text };
    } else if (text === ' Source completed') {
      line = { kind: 'closing', text };
    } else {
      const number = listedLine.exec(text);
      line = number ? { kind: 'listed', text, line: Number(number[1]) } : { kind: 'other', text };
    }
    lines.push(line);
    previous = line;
  }
  const report = start < 0 ? [] : output.slice(start).split('\r\n').slice(0, -2);
  for (const text of report) lines.push({ kind: 'report', text });
  return { lines, ended: ended || report.length > 0 };
}

// The stored position (from 1) at `offset` in a listed line's text.
function listedPosition(text, offset) {
  const prefix = listedLine.exec(text);
  return Math.max(1, offset - (prefix ? prefix[0].length : 0) + 1);
}

function base64urlEncode(bytes) {
  return btoa(bytesToLatin1(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes, or null for text that is not base64url.
function base64urlDecode(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
  return latin1ToBytes(atob(text.replace(/-/g, '+').replace(/_/g, '/')));
}

if (typeof module !== 'undefined') {
  module.exports = {
    markMeanings,
    exitMeaning,
    bytesToLatin1,
    latin1ToBytes,
    sourceToText,
    textToSource,
    textOffsetOf,
    sourceOffsetOf,
    readOutput,
    marksIn,
    listedPosition,
    base64urlEncode,
    base64urlDecode,
  };
}
