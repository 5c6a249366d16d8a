// The record table of a listing, as the worker hands it over from the scanner's module: one typed
// array per column, a record's number its index. kind is a symbol's ordinal or markKind; offset
// and end the bytes it covers; line, column, endLine, endColumn its places as listed; value a
// symbol's number (an integer's value, a real's integer part, a character's code, a string's
// length) or a mark's number; real a real's value; flag a mark shown or a reserved word; a
// record's kept characters are text[textStart[i], textStart[i + 1]).
import { bytesToLatin1 } from './encodings.mjs';
import { marks, symbolNames, symbolOtherSpellings, symbolSpellings } from './symbols.mjs';

export const markKind = 255;
export { marks, symbolNames };

// What each symbol stands for: its characters, or in words for those with none of their own.
const described = {
  intcon: 'an integer number',
  realcon: 'a real number',
  charcon: "a one-character literal, or ''",
  stringt: 'a string literal',
  ident: 'an identifier',
};
export const symbolMeanings = symbolNames.map(
  (name, i) =>
    described[name] || [symbolSpellings[i], symbolOtherSpellings[i]].filter(Boolean).join(', '),
);

// What mark `number` means, as a phrase with its article.
export function markMeaning(number) {
  const text = marks[number]?.text;
  if (!text) return `error ${number}`;
  return `${/^[aeiou]/.test(text) ? 'an' : 'a'} ${text}`;
}

const isMark = (table, i) => table.kind[i] === markKind;

// Record `i` in the form of the JSON Lines program's records.
export function recordAt(table, i) {
  const place = { line: table.line[i], column: table.column[i] };
  if (isMark(table, i)) {
    const shown = table.flag[i] === 1;
    return { kind: 'mark', number: table.value[i], ...place, offset: table.offset[i], shown };
  }
  const symbol = symbolNames[table.kind[i]];
  const record = {
    kind: 'symbol',
    symbol,
    ...place,
    end_line: table.endLine[i],
    end_column: table.endColumn[i],
    offset: table.offset[i],
    end_offset: table.end[i],
  };
  const value = table.value[i];
  const text = () => bytesToLatin1(table.text.subarray(table.textStart[i], table.textStart[i + 1]));
  if (symbol === 'intcon') return { ...record, value };
  if (symbol === 'realcon') {
    const real = Number.isFinite(table.real[i]) ? table.real[i] : 'Infinity';
    return { ...record, value: real, integer_part: value };
  }
  if (symbol === 'charcon') return { ...record, code: value };
  if (symbol === 'stringt') return { ...record, text: text(), length: value };
  const reserved = table.flag[i] === 1;
  if (symbol === 'ident' || reserved) return { ...record, word: text(), reserved };
  return record;
}

// The literal that mark `i` (21 or 38) concerns: the next symbol's record (after the other mark
// of a number that has two), or -1.
export function literalOf(table, i) {
  const number = table.value[i];
  if (!isMark(table, i) || (number !== 21 && number !== 38)) return -1;
  let next = i + 1;
  while (next < table.kind.length && isMark(table, next)) ++next;
  return next < table.kind.length ? next : -1;
}
