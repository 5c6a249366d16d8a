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

// The one rule for the editor's text, whatever the source came from (typing, a file, a drop, a link,
// a reload): the bytes are read as UTF-8, and each byte that is not part of a well-formed UTF-8
// character stands for itself as U+F700 + byte (shown as its hexadecimal value), so that every
// byte comes back exact. CR LF, CR and LF each end a line, as the listing counts them; each
// line's own line end is kept beside the text. Control characters are themselves (the editor
// shows them as their control pictures). A surrogate without its pair is written as U+FFFD.
const rawByteBase = 0xf700;
const isRawByte = (code) => code >= rawByteBase + 0x80 && code <= rawByteBase + 0xff;

// The code point of the well-formed UTF-8 character at bytes[i] and its length, or length 0.
function utf8At(bytes, i) {
  const b = bytes[i];
  const tail = (k, low = 0x80, high = 0xbf) =>
    i + k < bytes.length && bytes[i + k] >= low && bytes[i + k] <= high;
  if (b >= 0xc2 && b <= 0xdf) return tail(1) ? [((b & 0x1f) << 6) | (bytes[i + 1] & 0x3f), 2] : [0, 0];
  if (b >= 0xe0 && b <= 0xef) {
    const low = b === 0xe0 ? 0xa0 : 0x80;
    const high = b === 0xed ? 0x9f : 0xbf;
    if (!tail(1, low, high) || !tail(2)) return [0, 0];
    return [((b & 0x0f) << 12) | ((bytes[i + 1] & 0x3f) << 6) | (bytes[i + 2] & 0x3f), 3];
  }
  if (b >= 0xf0 && b <= 0xf4) {
    const low = b === 0xf0 ? 0x90 : 0x80;
    const high = b === 0xf4 ? 0x8f : 0xbf;
    if (!tail(1, low, high) || !tail(2) || !tail(3)) return [0, 0];
    const code =
      ((b & 0x07) << 18) |
      ((bytes[i + 1] & 0x3f) << 12) |
      ((bytes[i + 2] & 0x3f) << 6) |
      (bytes[i + 3] & 0x3f);
    return [code, 4];
  }
  return [0, 0];
}

// The editor's text of a source (lines joined by LF) and the line end of each line but the last.
function decodeSource(bytes) {
  const units = new Uint16Array(bytes.length);
  const ends = [];
  let n = 0;
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    if (b < 0x80) {
      if (b === 13 || b === 10) {
        const crlf = b === 13 && bytes[i + 1] === 10;
        ends.push(crlf ? '\r\n' : b === 13 ? '\r' : '\n');
        units[n++] = 10;
        i += crlf ? 2 : 1;
      } else {
        units[n++] = b;
        ++i;
      }
      continue;
    }
    const [code, length] = utf8At(bytes, i);
    if (length === 0 || isRawByte(code)) {
      units[n++] = rawByteBase + b;
      ++i;
    } else if (code > 0xffff) {
      units[n++] = 0xd800 + ((code - 0x10000) >> 10);
      units[n++] = 0xdc00 + ((code - 0x10000) & 0x3ff);
      i += 4;
    } else {
      units[n++] = code;
      i += length;
    }
  }
  const parts = [];
  for (let start = 0; start < n; start += 8192) {
    parts.push(String.fromCharCode.apply(null, units.subarray(start, Math.min(n, start + 8192))));
  }
  return { text: parts.join(''), ends };
}

const isHigh = (code) => (code & 0xfc00) === 0xd800;
const isLow = (code) => (code & 0xfc00) === 0xdc00;

// Writes the bytes of `text` (one line, no line end) at bytes[at]; returns the new end. `bytes`
// must have room for 3 bytes per code unit.
function encodeLine(text, bytes, at) {
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code < 0x80) {
      bytes[at++] = code;
    } else if (isRawByte(code)) {
      bytes[at++] = code - rawByteBase;
    } else if (code < 0x800) {
      bytes[at++] = 0xc0 | (code >> 6);
      bytes[at++] = 0x80 | (code & 0x3f);
    } else if (isHigh(code) && isLow(text.charCodeAt(i + 1))) {
      const point = 0x10000 + ((code - 0xd800) << 10) + (text.charCodeAt(++i) - 0xdc00);
      bytes[at++] = 0xf0 | (point >> 18);
      bytes[at++] = 0x80 | ((point >> 12) & 0x3f);
      bytes[at++] = 0x80 | ((point >> 6) & 0x3f);
      bytes[at++] = 0x80 | (point & 0x3f);
    } else {
      const point = isHigh(code) || isLow(code) ? 0xfffd : code;
      bytes[at++] = 0xe0 | (point >> 12);
      bytes[at++] = 0x80 | ((point >> 6) & 0x3f);
      bytes[at++] = 0x80 | (point & 0x3f);
    }
  }
  return at;
}

// The bytes of the editor's text (`lines`: the text, its lines joined by LF, or an array of its
// lines) with their line `ends`, and the map between editor positions and source bytes: each
// line's first position and first byte, and whether its characters are one byte each.
function encodeSource(lines, ends) {
  const text = typeof lines === 'string' ? lines : lines.join('\n');
  const count = ends.length + 1;
  let utf8;
  // The encoder writes U+FFFD for a surrogate without its pair, as encodeLine does.
  if (typeof TextEncoder === 'function' && !/[\uf780-\uf7ff]/.test(text)) {
    utf8 = new TextEncoder().encode(text);
  } else {
    const buffer = new Uint8Array(3 * text.length);
    utf8 = buffer.subarray(0, encodeLine(text, buffer, 0));
  }
  let crlf = 0;
  for (const end of ends) if (end.length === 2) ++crlf;
  const bytes = new Uint8Array(utf8.length + crlf);
  const startPos = new Int32Array(count + 1);
  const startByte = new Int32Array(count + 1);
  const simple = new Uint8Array(count);
  let at = 0;
  let line = 0;
  for (let i = 0; i < utf8.length; ++i) {
    const byte = utf8[i];
    if (byte !== 10) {
      bytes[at++] = byte;
      continue;
    }
    const end = ends[line++];
    bytes[at++] = end.charCodeAt(0);
    if (end.length === 2) bytes[at++] = 10;
    startByte[line] = at;
  }
  startByte[count] = at;
  for (let l = 1, pos = 0; l < count; ++l) {
    pos = text.indexOf('\n', pos) + 1;
    startPos[l] = pos;
  }
  startPos[count] = text.length + 1;
  for (let l = 0; l < count; ++l) {
    const endLength = l < ends.length ? ends[l].length : 0;
    const lineBytes = startByte[l + 1] - startByte[l] - endLength;
    simple[l] = lineBytes === startPos[l + 1] - startPos[l] - 1 ? 1 : 0;
  }
  const lineAt = (l) => text.slice(startPos[l], startPos[l + 1] - 1);
  return { bytes, map: { count, lineAt, startPos, startByte, simple } };
}

// The last i with table[i] <= value.
function lastAtMost(table, value, count) {
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (table[middle] <= value) low = middle;
    else high = middle - 1;
  }
  return low;
}

// The bytes that the editor's character at `i` of `text` takes.
function charLength(text, i) {
  const code = text.charCodeAt(i);
  if (code < 0x80 || isRawByte(code)) return 1;
  if (code < 0x800) return 2;
  return isHigh(code) && isLow(text.charCodeAt(i + 1)) ? 4 : 3;
}

// The source byte at editor position `pos`.
function byteAt(map, pos) {
  const line = lastAtMost(map.startPos, pos, map.count);
  const within = pos - map.startPos[line];
  if (map.simple[line]) return map.startByte[line] + within;
  const text = map.lineAt(line);
  let byte = map.startByte[line];
  for (let i = 0; i < within && i < text.length; ++i) {
    byte += charLength(text, i);
    if (charLength(text, i) === 4) ++i;
  }
  return byte;
}

// The editor position of source byte `byte`: of the character that holds it (its line end for
// the bytes of a line end; the end of the text past the last byte).
function positionAt(map, byte) {
  const line = lastAtMost(map.startByte, byte, map.count);
  const text = map.lineAt(line);
  const within = byte - map.startByte[line];
  if (map.simple[line]) return map.startPos[line] + Math.min(within, text.length);
  let taken = 0;
  let i = 0;
  while (i < text.length) {
    const length = charLength(text, i);
    if (taken + length > within) break;
    taken += length;
    i += length === 4 ? 2 : 1;
  }
  return map.startPos[line] + i;
}

// What the source's bytes are, in words: their count, their encoding, their line ends.
function describeBytes(bytes, ends) {
  const kinds = [];
  for (const end of ends) {
    const name = end === '\r\n' ? 'CR LF' : end === '\r' ? 'CR' : 'LF';
    if (!kinds.includes(name)) kinds.push(name);
  }
  let ascii = true;
  let raw = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] < 0x80) continue;
    ascii = false;
    const [code, length] = utf8At(bytes, i);
    if (length === 0 || isRawByte(code)) ++raw;
    else i += length - 1;
  }
  const bom = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  const encoding = ascii
    ? 'ASCII'
    : raw === 0
      ? (bom ? 'UTF-8 with a byte order mark' : 'UTF-8')
      : `UTF-8 but ${raw} ${raw === 1 ? 'byte' : 'bytes'} shown as hexadecimal`;
  const lineEnds = kinds.length > 0 ? `line ends ${kinds.join(', ')}` : 'no line end';
  return `${bytes.length} bytes, ${encoding}; ${lineEnds}.`;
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

// The 51 symbols' printed names, in the order of their ordinals; a mark's kind in a record table.
const markKind = 255;
const symbolNames = [
  'intcon', 'realcon', 'charcon', 'stringt', 'notsy', 'plus', 'minus', 'times', 'idiv', 'rdiv',
  'imod', 'andsy', 'orsy', 'egl', 'neg', 'gtr', 'geg', 'lss', 'leg', 'lparent', 'rparent',
  'lbrack', 'rbrack', 'comma', 'semicolon', 'period', 'colon', 'becomes', 'constsy', 'typesy',
  'varsy', 'functionsy', 'procedursy', 'arraysy', 'recordsy', 'programsy', 'ident', 'beginsy',
  'ifsy', 'casesy', 'repeatsy', 'whilesy', 'forsy', 'endsy', 'elsesy', 'untilsy', 'ofsy', 'dosy',
  'tosy', 'downtosy', 'thensy',
];

// The records of a listing (JSON Lines, one object a line) as a table the page finds each record
// in by number: its kind (a symbol's ordinal, or markKind), its places and a mark's number and
// whether it was shown, in arrays; its own text, UTF-8, by its line's start. Made in the worker,
// whose text the page starts with these functions' own.
function recordTable(jsonLines) {
  const text = new TextEncoder().encode(jsonLines);
  let count = 0;
  for (let i = 0; i < text.length; ++i) if (text[i] === 10) ++count;
  if (text.length > 0 && text[text.length - 1] !== 10) ++count;
  const table = { text, starts: new Int32Array(count + 1), kind: new Uint8Array(count) };
  for (const key of ['offset', 'end', 'line', 'column', 'endLine', 'endColumn', 'number']) {
    table[key] = new Int32Array(count);
  }
  table.shown = new Uint8Array(count);
  const ordinal = new Map(symbolNames.map((name, i) => [name, i]));
  let start = 0;
  for (let i = 0; i < count; ++i) {
    let end = jsonLines.indexOf('\n', start);
    if (end < 0) end = jsonLines.length;
    const record = JSON.parse(jsonLines.slice(start, end));
    const mark = record.kind === 'mark';
    table.kind[i] = mark ? markKind : ordinal.get(record.symbol);
    table.offset[i] = record.offset;
    table.end[i] = mark ? record.offset : record.end_offset;
    table.line[i] = record.line;
    table.column[i] = record.column;
    table.endLine[i] = mark ? record.line : record.end_line;
    table.endColumn[i] = mark ? record.column : record.end_column;
    table.number[i] = mark ? record.number : 0;
    table.shown[i] = mark && record.shown ? 1 : 0;
    start = end + 1;
  }
  // Byte offsets of the lines in `text`, whose characters may take more than one byte each.
  for (let i = 0, line = 1; i < text.length && line <= count; ++i) {
    if (text[i] === 10) table.starts[line++] = i + 1;
  }
  table.starts[count] = text.length + (text.length > 0 && text[text.length - 1] !== 10 ? 1 : 0);
  return table;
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
// a failed run). `ended` tells whether the last line was ended; next(count) reads the next
// `count` lines, so that a long output can be read a part at a time.
function outputReader(output, status) {
  const start = status === 0 ? -1 : reportStart(output, status);
  const body = start < 0 ? output : output.slice(0, start);
  const texts = body.split('\r\n');
  const ended = texts[texts.length - 1] === '';
  if (ended) texts.pop();
  const report = start < 0 ? [] : output.slice(start).split('\r\n').slice(0, -2);
  let index = 0;
  let reported = 0;
  let previous = null;
  const read = (text) => {
    if (index <= 3) return { kind: 'dialogue', text };
    if (previous.kind === 'listed') {
      const marks = text.includes('^') ? marksIn(text) : [];
      return { kind: 'names', text, line: previous.line, marks };
    }
    if (previous.kind === 'names' && previous.marks.length > 0 && text === '') {
      return { kind: 'gap', text };
    }
    if (text === ' Source completed') return { kind: 'closing', text };
    const number = listedLine.exec(text);
    return number ? { kind: 'listed', text, line: Number(number[1]) } : { kind: 'other', text };
  };
  return {
    ended: ended || report.length > 0,
    done: () => index >= texts.length && reported >= report.length,
    next(count) {
      const lines = [];
      while (lines.length < count && index < texts.length) {
        ++index;
        previous = read(texts[index - 1]);
        lines.push(previous);
      }
      while (lines.length < count && reported < report.length) {
        lines.push({ kind: 'report', text: report[reported++] });
      }
      return lines;
    },
  };
}

function readOutput(output, status) {
  const reader = outputReader(output, status);
  return { lines: reader.next(Infinity), ended: reader.ended };
}

// The stored position (from 1) at `offset` in a listed line's text.
function listedPosition(text, offset) {
  const prefix = listedLine.exec(text);
  return Math.max(1, offset - (prefix ? prefix[0].length : 0) + 1);
}

function base64urlEncode(bytes) {
  return btoa(bytesToLatin1(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes of base64 in either alphabet, padded or not; or a reason why `text` is none.
function base64Decode(text) {
  const bare = text.replace(/=+$/, '');
  const wrong = /[^A-Za-z0-9+/_-]/.exec(bare);
  if (wrong) return { problem: `'${wrong[0]}' at character ${wrong.index + 1} is not base64` };
  if (bare.length % 4 === 1) return { problem: `${bare.length} characters cannot be base64` };
  if (/[+/]/.test(bare) && /[_-]/.test(bare)) return { problem: 'it mixes two base64 alphabets' };
  const standard = bare.replace(/-/g, '+').replace(/_/g, '/');
  return { bytes: latin1ToBytes(atob(standard + '='.repeat((4 - (standard.length % 4)) % 4))) };
}

// The bytes, or null for text that is not base64.
function base64urlDecode(text) {
  return base64Decode(text).bytes || null;
}

// What an address's fragment holds: `src` (the source in base64 or base64url), `z` (the source
// compressed with deflate-raw, in base64url), `name` (the file name); and what is wrong with it,
// in words. Either source may be missing.
function readFragment(hash) {
  const found = { src: null, z: null, name: null, problems: [] };
  const text = hash.replace(/^#/, '');
  if (text === '') return found;
  for (const part of text.split('&')) {
    const equals = part.indexOf('=');
    const key = equals < 0 ? part : part.slice(0, equals);
    const value = equals < 0 ? '' : part.slice(equals + 1);
    if (key === 'src' || key === 'z') {
      const decoded = base64Decode(value);
      if (decoded.bytes) found[key] = decoded.bytes;
      else found.problems.push(`its ${key}= is not a source: ${decoded.problem}`);
    } else if (key === 'name') {
      try {
        found.name = decodeURIComponent(value);
      } catch {
        found.problems.push('its name= is not a well-formed name');
      }
    } else {
      found.problems.push(`its "${key.slice(0, 20)}" means nothing here and is left alone`);
    }
  }
  return found;
}

if (typeof module !== 'undefined') {
  module.exports = {
    markMeanings,
    exitMeaning,
    bytesToLatin1,
    latin1ToBytes,
    decodeSource,
    encodeSource,
    byteAt,
    positionAt,
    describeBytes,
    sourceOffsetOf,
    readOutput,
    outputReader,
    marksIn,
    listedPosition,
    base64urlEncode,
    base64urlDecode,
    readFragment,
    symbolNames,
    markKind,
    recordTable,
  };
}
