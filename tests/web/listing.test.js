// The page's reading of sources, listings and addresses (web/encodings.mjs, output.mjs and
// fragment.mjs), checked against the program itself: its WebAssembly build lists the sources
// under node, and the page's rules must find in that output what the program put there.
'use strict';

const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, runProgram, runOnSource, pageModule } = require('./support');

// The page's modules that read sources, outputs and addresses.
let listing;
before(async () => {
  const modules = ['encodings.mjs', 'output.mjs', 'fragment.mjs'];
  listing = Object.assign({}, ...(await Promise.all(modules.map(pageModule))));
});

const readOutput = (output, status) => {
  const reader = listing.outputReader(output, status);
  return { lines: reader.next(Infinity), ended: reader.ended };
};

const bytes = (...values) => Uint8Array.from(values.flat());
const ascii = (text) => [...Buffer.from(text, 'latin1')];

// The listing of `source` by the program, read as the page reads it.
function listed(source) {
  const run = runOnSource(source);
  const output = run.output.toString('latin1');
  return { run, output, ...readOutput(output, run.status) };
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
    const { text, ends } = listing.decodeSource(source);
    assert.ok(!text.includes('\r'), "every line end is the editor's own");
    assert.deepEqual(listing.encodeSource(text.split('\n'), ends).bytes, source);
  });

  test(`editor positions and bytes map both ways: ${name}`, () => {
    const { text, ends } = listing.decodeSource(source);
    const { map } = listing.encodeSource(text.split('\n'), ends);
    let line = 0;
    for (let pos = 0, byte = 0; pos <= text.length; ) {
      assert.equal(listing.byteAt(map, pos), byte, `position ${pos}`);
      assert.equal(listing.positionAt(map, byte), pos, `byte ${byte}`);
      const units = text.codePointAt(pos) > 0xffff ? 2 : 1;
      const character = text.slice(pos, pos + units);
      const written = character === '\n' ? 0 : listing.encodeSource([character], []).bytes.length;
      byte += character === '\n' ? ends[line++].length : written;
      pos += units;
    }
  });
}

// One rule for every way a source comes: each character typed is its UTF-8 bytes and comes back
// the same from those bytes; a byte outside UTF-8 stands for itself (U+F700 + byte) and comes
// back exact.
const texts = [
  ['\u00e9', [0xc3, 0xa9]],
  ['\u{1f600}', [0xf0, 0x9f, 0x98, 0x80]],
  ['\u2500', [0xe2, 0x94, 0x80]],
  ['\u0000\u001a\u007f', [0, 26, 127]],
  ['\ufffd', [0xef, 0xbf, 0xbd]],
  ['\uf7e9', [0xe9]],
];

test('a character typed is its UTF-8 bytes, and those bytes show it again', () => {
  for (const [text, expected] of texts) {
    const { bytes: written } = listing.encodeSource([text], []);
    assert.deepEqual([...written], expected, text);
    assert.equal(listing.decodeSource(written).text, text, text);
  }
});

test('a surrogate without its pair is written as U+FFFD', () => {
  const cases = [
    ['\ud83d', [0xef, 0xbf, 0xbd]],
    ['\ude00x', [0xef, 0xbf, 0xbd, 0x78]],
    ['\ud83d\ud83d\ude00', [0xef, 0xbf, 0xbd, 0xf0, 0x9f, 0x98, 0x80]],
  ];
  for (const [text, expected] of cases) {
    assert.deepEqual([...listing.encodeSource([text], []).bytes], expected);
  }
});

test('bytes outside UTF-8 stand for themselves, whatever follows', () => {
  // A lone byte above 127, a cut sequence, an overlong one, a surrogate's, one beyond U+10FFFF,
  // and the UTF-8 of a character that stands for a byte.
  const raws = [[0xe9], [0xe2, 0x94], [0xc0, 0xaf], [0xed, 0xa0, 0x80], [0xf4, 0x90, 0x80, 0x80],
    [0xef, 0x9f, 0xa9]];
  for (const raw of raws) {
    const source = bytes(0x61, raw, 0x62);
    const { text } = listing.decodeSource(source);
    assert.equal(text.length, raw.length + 2, `${raw}`);
    assert.deepEqual(listing.encodeSource([text], []).bytes, source);
  }
});

test('the source is described by its bytes', () => {
  const cases = [
    [bytes(ascii('a\r\nb\rc')), '6 bytes, ASCII; line ends CR LF, CR.'],
    [bytes(0xc3, 0xa9), '2 bytes, UTF-8; no line end.'],
    [bytes(0xe9, 10), '2 bytes, UTF-8 but 1 byte shown as hexadecimal; line ends LF.'],
  ];
  for (const [source, words] of cases) {
    assert.equal(listing.describeBytes(source, listing.decodeSource(source).ends), words);
  }
});

test('base64url keeps every byte, without padding; ordinary base64 reads too', () => {
  for (let length = 0; length < 40; ++length) {
    const source = Uint8Array.from({ length }, (_, i) => (i * 97 + length * 31) % 256);
    const encoded = listing.base64urlEncode(source);
    assert.match(encoded, /^[A-Za-z0-9_-]*$/);
    assert.deepEqual(listing.base64urlDecode(encoded), source);
    assert.deepEqual(listing.base64urlDecode(Buffer.from(source).toString('base64')), source);
  }
  for (const wrong of ['a', 'ab+c_', 'a b', 'ab%3D']) {
    assert.equal(listing.base64urlDecode(wrong), null, wrong);
  }
});

test("an address's fragment: the source, its name, and what is wrong with it", () => {
  const cases = [
    ['#src=YWI', { src: [97, 98], name: null, problems: 0 }],
    ['#src=YWI=&name=a%20b.pas', { src: [97, 98], name: 'a b.pas', problems: 0 }],
    ['#src=YWI&x=1', { src: [97, 98], name: null, problems: 1 }],
    ['#src=%%%', { src: null, name: null, problems: 1 }],
    ['#name=%E0', { src: null, name: null, problems: 1 }],
  ];
  for (const [hash, expected] of cases) {
    const found = listing.readFragment(hash);
    const src = found.src && [...found.src];
    assert.deepEqual({ src, name: found.name, problems: found.problems.length }, expected, hash);
  }
});

test("the symbols' names and meanings and the marks' come from the scanner's list", async () => {
  const records = await pageModule('records.mjs');
  const meaning = (name) => records.symbolMeanings[records.symbolNames.indexOf(name)];
  assert.equal(records.symbolNames.length, 51);
  assert.deepEqual([records.symbolNames[0], records.symbolNames[50]], ['intcon', 'thensy']);
  const spelled = [['becomes', ':='], ['colon', ':, ..'], ['neg', '<>, #'], ['procedursy', 'procedure']];
  for (const [name, spelling] of spelled) assert.equal(meaning(name), spelling);
  assert.ok(records.symbolMeanings.every((words) => words.length > 0));
  assert.deepEqual([21, 24, 38, 25].map(records.markMeaning), [
    'a number literal out of range',
    'a character that begins no symbol',
    'an empty string literal',
    'error 25',
  ]);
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
  const { lines } = readOutput(output, run.status);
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
