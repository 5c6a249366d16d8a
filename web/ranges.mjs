// A listed source's bytes as the editor's positions: a range of bytes, or a record's, in the
// editor's text as it is now, through the edits made since the listing.
import { positionAt } from './encodings.mjs';
import { markKind } from './records.mjs';
import { state } from './state.mjs';

// The editor's positions of the source bytes [from, to) of a source listed (the listing's
// unless told), through the edits since.
export function editorRange(from, to, source = state.listed.source) {
  const { map, since } = source;
  const start = since.mapPos(positionAt(map, from), 1);
  let end = since.mapPos(positionAt(map, to), -1);
  if (to > from && end === start) {
    // A character of several bytes: its whole.
    const line = state.editor.doc().lineAt(start);
    end = Math.min(line.to, start + (/[\ud800-\udbff]/.test(line.text[start - line.from]) ? 2 : 1));
  }
  return { from: start, to: Math.max(start, end) };
}

// The range of record `i` of the listing's records: a symbol's characters, or the character a
// mark concerns.
export function recordRange(i) {
  const { table } = state.listed.records;
  const to = table.kind[i] === markKind ? table.offset[i] + 1 : table.end[i];
  return editorRange(table.offset[i], to);
}

// `count` things in words: "1 case", "2 cases".
export const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;

// The source bytes [first, end) in words: "byte 94", "bytes 94 to 97", "the end" for none.
export function bytesText(first, end) {
  if (end <= first) return 'the end';
  return end - first > 1 ? `bytes ${first} to ${end - 1}` : `byte ${first}`;
}
