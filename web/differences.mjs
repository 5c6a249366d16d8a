// A difference between the expected output and a received one, drawn: where it is, the judge's
// explanation, both output lines with the differing column marked and, from it on, blanks, tabs
// and line ends made visible.

// The output line a difference falls on, in words, by the judge's kind of line.
const lineKinds = {
  dialogue: 'the dialogue before the listing',
  listed: 'a listed source line',
  names: 'the names and marks under a listed line',
  closing: 'the closing line',
  report: 'the run-time error report',
  'past-end': 'past the end of the expected output',
};

export function element(tag, className, ...children) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  made.append(...children);
  return made;
}

function box(className, text, title) {
  const made = element('span', className, text);
  made.title = title;
  return made;
}

// One byte (a code unit of `text`) that is not printable ASCII, or a blank made visible.
function byteBox(code) {
  if (code === 0x20) return box('blank', '\u00b7', 'blank');
  if (code === 0x09) return box('byte', 'tab', 'tab, byte 9');
  if (code === 0x0d) return box('byte', 'CR', 'carriage return, byte 13');
  return box('byte', code.toString(16).toUpperCase().padStart(2, '0'), `byte ${code}`);
}

// An output line's bytes (one code unit each) as shown: printable ASCII as itself, every other
// byte as its value in a box, blanks from column `from` on as a dot; the byte at `at` (or the line
// end, at the line's length) marked; then the line end.
export function bytesShown(text, lineEnd, at) {
  const shown = document.createElement('code');
  const plain = /[\x21-\x7e]/;
  let run = '';
  const flush = () => {
    if (run) shown.append(run);
    run = '';
  };
  for (let i = 0; i < text.length; ++i) {
    const character = text[i];
    const code = text.charCodeAt(i);
    const visible = plain.test(character) || (code === 0x20 && i < at);
    if (visible && i !== at) {
      run += character;
      continue;
    }
    flush();
    const drawn = visible ? document.createTextNode(character) : byteBox(code);
    shown.append(i === at ? element('mark', 'at', drawn) : drawn);
  }
  flush();
  const end = lineEnd
    ? box('line-end', lineEnd, `line end ${lineEnd}`)
    : box('line-end', 'no line end', 'the output ends here');
  shown.append(at >= text.length ? element('mark', 'at', end) : end);
  return shown;
}

// The first code unit where `a` and `b` differ; their common length when one goes on past the
// other, or when only their line ends differ.
function firstDiffering(a, b) {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; ++i) if (a[i] !== b[i]) return i;
  return length;
}

// Where the difference is, in words.
function placeText(difference) {
  const where = difference.listing_line >= 0 ? `, of source line ${difference.listing_line}` : '';
  const kind = lineKinds[difference.kind] || difference.kind;
  return `Output line ${difference.output_line}: ${kind}${where}.`;
}

function linesTable(difference) {
  const at = firstDiffering(difference.expected, difference.received);
  const table = element('table', 'compare-lines');
  const expectedEnd = difference.kind === 'past-end' ? '' : 'CR LF';
  for (const [name, text, lineEnd] of [
    ['expected', difference.expected, expectedEnd],
    ['received', difference.received, difference.received_end],
  ]) {
    const row = table.insertRow();
    const heading = element('th', '', name);
    heading.scope = 'row';
    row.append(heading);
    row.insertCell().append(bytesShown(text, lineEnd, at));
  }
  return table;
}

// A difference drawn, with `link` (a button to its source characters, or nothing) after it.
export function differenceItem(difference, link) {
  const item = element(
    'li',
    'difference',
    element('p', 'compare-place', placeText(difference)),
    element('pre', 'explanation', difference.explanation),
    linesTable(difference),
  );
  if (link) item.append(link);
  return item;
}
