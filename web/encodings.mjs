// The bytes of a source and the editor's text: one rule for reading and writing them, and the map
// between the editor's positions and the source's bytes and listed positions.

// One character per byte (ISO 8859-1), as the listing is shown.
export function bytesToLatin1(bytes) {
  const parts = [];
  for (let start = 0; start < bytes.length; start += 8192) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(start, start + 8192)));
  }
  return parts.join('');
}

export function latin1ToBytes(text) {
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
export function decodeSource(bytes) {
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
export function encodeSource(lines, ends) {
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

// The bytes of text pasted into a text area, which turns every line end into LF: read as the
// editor's text is, each line ended by CR LF, as the console program ends its lines.
export function pastedBytes(text) {
  const lines = text.split(/\r\n|\r|\n/);
  return encodeSource(lines, lines.slice(1).map(() => '\r\n')).bytes;
}

// The same text's characters as one byte each, as the listing shows its bytes (ISO 8859-1; a
// byte the editor shows by its value as that byte), each line ended by CR LF; null when a
// character is not one byte.
export function pastedLatin1(text) {
  const lines = text.split(/\r\n|\r|\n/);
  const joined = lines.join('\r\n');
  const bytes = new Uint8Array(joined.length);
  for (let i = 0; i < joined.length; ++i) {
    const code = joined.charCodeAt(i);
    if (code <= 0xff) bytes[i] = code;
    else if (isRawByte(code)) bytes[i] = code - rawByteBase;
    else return null;
  }
  return bytes;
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
export function byteAt(map, pos) {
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
export function positionAt(map, byte) {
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
export function describeBytes(bytes, ends) {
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
export function sourceOffsetOf(bytes, line, position) {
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
