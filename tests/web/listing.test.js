// The page's reading of sources and listings (web/listing.js), checked against the program itself:
// its WebAssembly build lists the sources under node, and the page's rules must find in that
// output what the program put there.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, runProgram, runOnSource } = require('./support');
const listing = require(path.join(root, 'web/listing.js'));

const bytes = (...values) => Uint8Array.from(values.flat());
const ascii = (text) => [...Buffer.from(text, 'latin1')];

// The listing of `source` by the program, read as the page reads it.
function listed(source) {
  const run = runOnSource(source);
  const output = run.output.toString('latin1');
  return { run, output, ...listing.readOutput(output, run.status) };
}

const sources = {
  'CR LF line ends': bytes(ascii('a\r\nb\r\n')),
  'LF line ends': bytes(ascii('a\nb\n')),
  'CR line ends': bytes(ascii('a\rb\r')),
  'mixed line ends': bytes(ascii('a\r\nb\nc\rd')),
  'a CR within CR LF line ends': bytes(ascii('a\r\r\nb\r\n')),
  'no line end': bytes(ascii('begin end.')),
  empty: bytes(),
  'tabs and control bytes': bytes(ascii('\tx\t:= 1;'), 0, 1, 26, 27, 31, 127, ascii('\r\n')),
  'bytes above 127': bytes(ascii("s := '"), 0xe9, 0x80, 0x9f, 0xff, ascii("';\r\n")),
};

for (const [name, source] of Object.entries(sources)) {
  test(`the editor's text keeps every byte: ${name}`, () => {
    const { text, lineEnds } = listing.sourceToText(source);
    assert.ok(!text.includes('\r'), 'a textarea would turn CR into LF');
    assert.deepEqual(listing.textToSource(text, lineEnds), source);
    const crlfOnly = !/\r(?!\n)|(?<!\r)\n/.test(Buffer.from(source).toString('latin1'));
    assert.equal(lineEnds, crlfOnly ? 'crlf' : 'lf');
  });

  test(`text offsets follow the bytes: ${name}`, () => {
    const { text, lineEnds } = listing.sourceToText(source);
    for (let i = 0; i <= text.length; ++i) {
      const before = listing.textToSource(text.slice(0, i), lineEnds).length;
      assert.equal(listing.textOffsetOf(text, lineEnds, before), i);
    }
  });
}

test('control bytes are shown as their pictures, and typed pictures are those bytes', () => {
  const { text } = listing.sourceToText(bytes(ascii('a\rb'), 0, 26, 127));
  assert.equal(text, 'a\u240db\u2400\u241a\u2421');
  assert.deepEqual(listing.textToSource('\u2409\u241b', 'lf'), bytes(9, 27));
});

test('a character beyond ISO 8859-1 is kept as its UTF-8 bytes', () => {
  for (const text of ['\u20ac', '\u{1f600}', 'x\u0100y']) {
    const expected = bytes([...Buffer.from(text, 'utf8')]);
    assert.deepEqual(listing.textToSource(text, 'lf'), expected);
    assert.equal(listing.textOffsetOf(text, 'lf', expected.length), text.length);
  }
});

test('a surrogate without its pair is one character, written as U+FFFD', () => {
  const replacement = [0xef, 0xbf, 0xbd];
  const cases = [
    ['\ud83d\n', 'crlf', bytes(replacement, 13, 10)],
    ['\ude00x', 'lf', bytes(replacement, ascii('x'))],
    ['\ud83d\ud83d\ude00', 'lf', bytes(replacement, 0xf0, 0x9f, 0x98, 0x80)],
  ];
  for (const [text, lineEnds, expected] of cases) {
    assert.deepEqual(listing.textToSource(text, lineEnds), expected);
    // Every character's first byte leads back to that character.
    for (let i = 0, offset = 0; i < text.length; ) {
      assert.equal(listing.textOffsetOf(text, lineEnds, offset), i, `${text} at ${i}`);
      const units = text.codePointAt(i) > 0xffff ? 2 : 1;
      offset += listing.textToSource(text.slice(i, i + units), lineEnds).length;
      i += units;
    }
  }
});

test('base64url keeps every byte, without padding', () => {
  for (let length = 0; length < 40; ++length) {
    const source = Uint8Array.from({ length }, (_, i) => (i * 97 + length * 31) % 256);
    const encoded = listing.base64urlEncode(source);
    assert.match(encoded, /^[A-Za-z0-9_-]*$/);
    assert.deepEqual(listing.base64urlDecode(encoded), source);
  }
  for (const wrong of ['a', 'ab+c', 'ab/c', 'abc=', 'a b']) {
    assert.equal(listing.base64urlDecode(wrong), null, wrong);
  }
});

const examples = fs.readdirSync(path.join(root, 'examples')).filter((f) => f.endsWith('.pas'));
for (const example of examples) {
  test(`the kinds of the output's lines: ${example}`, () => {
    const { output, lines, ended } = listed(fs.readFileSync(path.join(root, 'examples', example)));
    assert.ok(ended);
    assert.equal(lines.map((line) => `${line.text}\r\n`).join(''), output);
    const dialogue = lines.slice(0, 3).map((line) => line.kind);
    assert.deepEqual(dialogue, ['dialogue', 'dialogue', 'dialogue']);
    assert.equal(lines[lines.length - 1].kind, 'closing');
    const numbers = lines.filter((line) => line.kind === 'listed').map((line) => line.line);
    assert.deepEqual(numbers, numbers.map((_, i) => i));
    lines.forEach((line, i) => {
      if (line.kind === 'listed') {
        assert.equal(lines[i + 1].kind, 'names');
        assert.equal(lines[i + 1].line, line.line);
      }
      if (line.kind === 'names' && line.marks.length > 0 && lines[i + 1].kind !== 'closing') {
        assert.equal(lines[i + 1].kind, 'gap');
      }
      assert.notEqual(line.kind, 'other', line.text);
    });
  });
}

test("a failed run's report is read apart", () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pascals-listing-'));
  const run = runProgram(work, Buffer.from('missing.pas\r\n'));
  fs.rmSync(work, { recursive: true, force: true });
  const output = run.output.toString('latin1');
  const { lines } = listing.readOutput(output, run.status);
  const report = lines.filter((line) => line.kind === 'report');
  assert.equal(run.status, 2);
  assert.match(report[0].text, /^Runtime error 2 at 0x[0-9A-F]{8}$/);
  assert.equal(report.length, output.slice(output.indexOf('Runtime')).split('\r\n').length - 2);
  assert.equal(lines.length - report.length, 3);
});

// Each line holds '|' where its mark must point: in front of the character that begins no symbol,
// after an out-of-range number or an empty literal. Tabs and dropped control bytes shift columns.
const marked = [
  'x := |$ y;',
  '\tx := |@;',
  'a\t\tb\t|?',
  '\u0001\u0002x\t:= |~ ;',
  "s := ''| + 1;",
  '\t\tn := 99999999999999999|;',
  'r := 1e400| ;',
  '|! x := 1;   |%',
  '\t\t\t\t\t\t\t\t\t\t|_',
  '        \t|"',
];

test('the page finds the source column of every mark', () => {
  const expected = [];
  const lines = marked.map((text, line) => {
    for (let at = text.indexOf('|'); at >= 0; at = text.indexOf('|', at + 1)) {
      expected.push({ line, offset: at - expected.filter((e) => e.line === line).length });
    }
    return text.replace(/\|/g, '');
  });
  const sourceLines = lines.map((text) => Buffer.from(text, 'latin1'));
  const source = Buffer.concat(sourceLines.flatMap((line) => [line, Buffer.from('\r\n')]));
  const starts = [0];
  for (const line of sourceLines) starts.push(starts[starts.length - 1] + line.length + 2);
  const found = [];
  for (const line of listed(source).lines) {
    for (const mark of line.kind === 'names' ? line.marks : []) {
      const offset = listing.sourceOffsetOf(source, line.line, mark.column) - starts[line.line];
      found.push({ line: line.line, offset });
    }
  }
  assert.deepEqual(found, expected);
});

test("a listed line's positions are the source's bytes, tabs as blanks", () => {
  const source = Buffer.from('\tab\t\u0001c\r\n\u0002\t\t;\r\nx\ty\r\n', 'latin1');
  for (const line of listed(source).lines.filter((l) => l.kind === 'listed')) {
    const prefix = /^ *\d+ {2}/.exec(line.text)[0].length;
    for (let position = 1; prefix + position <= line.text.length; ++position) {
      const byte = source[listing.sourceOffsetOf(source, line.line, position)];
      const shown = line.text[prefix + position - 1];
      const expected = byte === 9 ? ' ' : String.fromCharCode(byte);
      assert.equal(shown, expected, `${line.text} at ${position}`);
      assert.equal(listing.listedPosition(line.text, prefix + position - 1), position);
    }
  }
});
