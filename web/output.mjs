// The program's output read as the page shows it: which line is what, where each mark points.

// What the program's exit status means.
export function exitMeaning(status) {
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

// The run-time error report at the end of a failed run's output, or -1.
function reportStart(output, status) {
  const start = output.lastIndexOf(`Runtime error ${status} at 0x`);
  const report = /^Runtime error \d+ at 0x[0-9A-F]{8}\r\n(  0x[0-9A-F]{8}\r\n)+\r\n$/;
  return start >= 0 && report.test(output.slice(start)) ? start : -1;
}

export const listedLine = /^ *(\d+) {2}/;
export const namesToken = /([a-z]+ )|( \*\*\*\*)|( +)\^( *\d+)/y;

// The marks in a line of symbol names: each with its place in the line's text, its number and the
// column it points at, counted as the program places it: the blanks in front of the caret are
// counted from the previous mark's column plus 3.
export function marksIn(text) {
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
export function outputReader(output, status) {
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

// The stored position (from 1) at `offset` in a listed line's text.
export function listedPosition(text, offset) {
  const prefix = listedLine.exec(text);
  return Math.max(1, offset - (prefix ? prefix[0].length : 0) + 1);
}

// Of the listed lines (a number, two blanks, a source line) of the output `received`, how many
// list a line that `expected` lists too, whatever their numbers: both outputs as text, one
// character per byte, their lines ended by LF or CR LF. Few shared says another source's output.
export function listedLinesShared(expected, received) {
  const listed = (text) =>
    text
      .split(/\r?\n/)
      .filter((line) => listedLine.test(line))
      .map((line) => line.replace(listedLine, ''));
  const known = new Set(listed(expected));
  const lines = listed(received);
  return { listed: lines.length, shared: lines.filter((line) => known.has(line)).length };
}
