// One walk over every source the page must show as the console program does: every end-to-end
// case whose source is a file, every example and sources made here (every byte value, byte order
// marks, tabs, DEL, CR-only lines). For each, in headless Chromium: the listing shown and
// downloaded is the program's, byte for byte; the address keeps the source and a reload shows it
// again; the page's scanner, run under node as the page runs it, writes that listing and makes
// the JSON Lines program's records; pointing at each name and caret draws exactly its record's
// characters in the editor, and every mark is drawn on its character.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const support = require('./support');

const { root } = support;
const casesDir = path.join(root, 'tests/e2e/cases');
const examplesDir = path.join(root, 'examples');

let browser;
before(async () => {
  browser = await support.launchChromium();
});
after(() => browser.close());

// The cases whose source is a file: the file typed at the prompt, and the case's output.
function fileCases() {
  const cases = [];
  for (const name of fs.readdirSync(casesDir).sort()) {
    const dir = path.join(casesDir, name);
    if (fs.existsSync(path.join(dir, 'status'))) continue;
    const typed = fs.readFileSync(path.join(dir, 'input'), 'latin1').split(/\r\n|\r|\n/)[0];
    const file = path.join(dir, typed.replace(/\\/g, '/'));
    if (typed === '' || !fs.statSync(file, { throwIfNoEntry: false })?.isFile()) continue;
    const expected = fs.readFileSync(path.join(dir, 'expected'));
    cases.push({ what: `case ${name}`, name: path.basename(file), source: fs.readFileSync(file), expected });
  }
  return cases;
}

function examples() {
  return fs
    .readdirSync(examplesDir)
    .filter((file) => file.endsWith('.pas'))
    .sort()
    .map((name) => ({
      what: `example ${name}`,
      name,
      example: true,
      source: fs.readFileSync(path.join(examplesDir, name)),
      expected: fs.readFileSync(path.join(examplesDir, name.replace(/\.pas$/, '.listing'))),
    }));
}

// Sources of the page's own: each byte value between others, sixteen a line, then byte order
// marks, tabs, DEL and lines ended by CR alone.
function madeSources() {
  const everyByte = [];
  for (let row = 0; row < 16; ++row) {
    const line = [];
    for (let b = row * 16; b < row * 16 + 16; ++b) {
      if (b === 10 || b === 13) continue; // line ends of their own below
      line.push(0x61, b, 0x20);
    }
    everyByte.push(Buffer.from(line), Buffer.from(row % 2 ? '\r\n' : '\n'));
  }
  const made = {
    'every byte value': Buffer.concat(everyByte),
    'byte order marks': Buffer.from('\xef\xbb\xbfprogram p;\r\nx := \xef\xbb\xbf1;\r\n', 'latin1'),
    tabs: Buffer.from('program\tp;\r\n\tx\t:=\t1;\t(*\t*)\r\n\t\t\ty := \'\t\';\r\n', 'latin1'),
    DEL: Buffer.from('x\x7f:= 1;\x7f\r\n\x7f\x7f\x7fy\r\n', 'latin1'),
    'CR-only lines': Buffer.from("a\rb := 99999999999\rs := ''\r\rc\r", 'latin1'),
    'UTF-8 of several bytes': Buffer.from("s := '\u00e9\u{1f600}'; \u00e9 := \u2500\uf7e9\u0085;", 'utf8'),
    // Too many digits, then too large an exponent: two marks 21, both on the number.
    'a number with two marks': Buffer.from('x := 123456789012345678901234567890.5e400;\r\n', 'latin1'),
  };
  return Object.entries(made).map(([what, source]) => ({
    what,
    name: `${what.replace(/\W+/g, '-')}.pas`,
    source,
    expected: support.runOnSource(source).output,
  }));
}

const controlPicture = (b) => String.fromCharCode(b === 127 ? 0x2421 : 0x2400 + b);
// Characters the editor draws as a dot; a byte order mark is named.
const dotted = /[\u0080-\u009f\u00ad\u061c\u200b\u200e\u200f\u2028\u2029\u202d\u202e\u2066\u2067\u2069\ufff9-\ufffc]/;
const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

// The source's characters as the editor draws them, each with its bytes [start, end) and its line:
// a well-formed UTF-8 character as itself, any other byte above 127 as its hexadecimal value, a
// control character as its picture, a line end as '|' (where a mark there is drawn as a place).
function drawnCharacters(bytes) {
  const characters = [];
  let line = 0;
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    let length = 1;
    let drawn;
    const lineEnd = b === 10 || b === 13;
    if (lineEnd) {
      length = b === 13 && bytes[i + 1] === 10 ? 2 : 1;
      drawn = '|';
    } else if (b < 0x80) {
      drawn = b === 9 || (b >= 32 && b < 127) ? String.fromCharCode(b) : controlPicture(b);
    } else {
      const lead = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
      let text = null;
      try {
        text = lead && utf8.decode(bytes.subarray(i, i + lead));
      } catch {
        text = null;
      }
      const code = text && text.codePointAt(0);
      if (text && text.length <= 2 && !(code >= 0xf780 && code <= 0xf7ff)) {
        length = lead;
        drawn = code === 0xfeff ? 'BOM' : dotted.test(text) ? '\u2022' : text;
      } else {
        drawn = b.toString(16).toUpperCase();
      }
    }
    characters.push({ start: i, end: i + length, line, drawn, lineEnd });
    if (lineEnd) ++line;
    i += length;
  }
  return characters;
}

// What the editor draws for a record: a symbol's characters (its line ends drawn as nothing), or
// the character a mark's byte belongs to ('|' at a line end or the source's end).
function expectedDrawing(characters, record) {
  if (record.kind === 'mark') {
    const at = characters.find((c) => c.start <= record.offset && record.offset < c.end);
    return at ? at.drawn : '|';
  }
  return characters
    .filter((c) => c.end > record.offset && c.start < record.end_offset && !c.lineEnd)
    .map((c) => c.drawn)
    .join('');
}

// Points at each name and caret of the listing in turn (the page's pointer handler, from the
// element's own mouseover) and reads what the editor draws: the record's characters and, for a
// mark on a literal, the literal's.
const pointAtEach = (page, expected) =>
  page.evaluate(async (expected) => {
    // The text under the editor's highlights of `kinds`, a place at a line end as '|'.
    const drawn = (...kinds) =>
      kinds
        .flatMap((kind) => [
          ...[...(CSS.highlights.get(`editor-${kind}`) || [])].map(String),
          ...[...document.querySelectorAll(`.cm-content .cm-place.cm-${kind}`)].map(() => '|'),
        ])
        .join('');
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const found = [];
    const items = document.querySelectorAll('#output .sym, #output .mark');
    for (const [k, item] of items.entries()) {
      item.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
      const now = () => [drawn('current', 'mark'), drawn('literal')];
      // A record out of the editor's view is drawn once the editor has scrolled to it.
      const differs = () => JSON.stringify(now()) !== JSON.stringify(expected[k]);
      for (let tries = 0; differs() && tries < 6; ++tries) {
        await frame();
      }
      found.push(now());
    }
    return found;
  }, expected);

// The characters marked in each line of the editor, as drawn: shown marks, and dropped ones.
const marksDrawn = (page) =>
  page.evaluate(() => {
    const lines = [...document.querySelectorAll('.cm-content .cm-line')];
    const byLine = (selector) => {
      const found = {};
      for (const element of document.querySelectorAll(`.cm-content ${selector}`)) {
        if (element.parentElement.closest(selector)) continue; // within one of its kind
        const line = lines.indexOf(element.closest('.cm-line'));
        const text = element.classList.contains('cm-place') ? '|' : element.textContent;
        found[line] = (found[line] || '') + text;
      }
      return found;
    };
    return {
      lines: lines.length,
      shown: byLine('.cm-lexical-error:not(.cm-dropped)'),
      dropped: byLine('.cm-lexical-error.cm-dropped'),
    };
  });

function marksExpected(characters, records) {
  const marked = { shown: new Map(), dropped: new Map() };
  for (const record of records.filter((r) => r.kind === 'mark')) {
    const at = characters.find((c) => c.start <= record.offset && record.offset < c.end) || {
      start: record.offset,
      line: characters.length ? characters[characters.length - 1].line : 0,
      drawn: '|',
    };
    marked[record.shown ? 'shown' : 'dropped'].set(at.start, at);
  }
  const byLine = (map) => {
    const found = {};
    for (const at of [...map.values()].sort((a, b) => a.start - b.start)) {
      found[at.line] = (found[at.line] || '') + at.drawn;
    }
    return found;
  };
  return { shown: byLine(marked.shown), dropped: byLine(marked.dropped) };
}

// The link the page keeps in its address: the source's bytes and its file name.
async function linkHeld(page) {
  await page.waitForFunction(() => location.hash.startsWith('#z='), null, { timeout: 5000 });
  const fragment = await page.evaluate(() => location.hash);
  const [, z, name] = /^#z=([A-Za-z0-9_-]*)&name=(.*)$/.exec(fragment);
  return { bytes: zlib.inflateRawSync(Buffer.from(z, 'base64url')), name: decodeURIComponent(name) };
}

const linked = () => {
  const output = document.getElementById('output').dataset;
  return output.linked !== undefined && output.linked === output.rendered;
};

// The keys of the JSON Lines program's records that the page's table does not hold: the places
// as an editor counts them (lines from 1, columns in bytes) and what a mark marks. The page draws
// from the offsets; what a mark marks is checked by what pointing at it draws.
const notInTable = /^(source_line|byte_column|end_source_line|end_byte_column|span_\w+|marks_next_symbol)$/;
const tableKeys = (record) => Object.fromEntries(Object.entries(record).filter(([key]) => !notInTable.test(key)));

async function checkDrawing(page, what, source, expectedListing) {
  const records = support.symbolRecords(source);
  const scanner = await support.runPageScanner(source);
  assert.deepEqual(scanner.output, expectedListing, `${what}: the page's scanner under node`);
  assert.deepEqual(scanner.records, records.map(tableKeys), `${what}: the page's records`);
  const characters = drawnCharacters(source);
  const pointed = records.filter((r) => r.kind === 'symbol' || r.shown);
  // A mark on a literal draws the literal too: the characters the library says it marks.
  const expected = pointed.map((record) => {
    const marked = { kind: 'symbol', offset: record.span_offset, end_offset: record.span_end_offset };
    return [expectedDrawing(characters, record), record.marks_next_symbol ? expectedDrawing(characters, marked) : ''];
  });
  const names = await page.$$eval('#output .sym', (all) => all.map((element) => element.textContent));
  assert.deepEqual(names, records.filter((r) => r.kind === 'symbol').map((r) => r.symbol), what);
  assert.deepEqual(await pointAtEach(page, expected), expected, `${what}: what pointing draws`);
  await page.mouse.move(0, 0);
  await page.dispatchEvent('#listing', 'mouseleave');
  const marks = await marksDrawn(page);
  const lineCount = characters.filter((c) => c.lineEnd).length + 1;
  assert.equal(marks.lines, lineCount, `${what}: every line is drawn`);
  assert.deepEqual({ shown: marks.shown, dropped: marks.dropped }, marksExpected(characters, records), `${what}: marks`);
}

test('every case with a file source, every example and the sources made here', async () => {
  const sources = [...fileCases(), ...examples(), ...madeSources()];
  assert.ok(sources.length >= 25, `${sources.length} sources`);
  const page = await support.freshPage(browser);
  for (const { what, name, example, source, expected } of sources) {
    if (example) {
      const done = await page.evaluate(() => Number(document.getElementById('output').dataset.rendered));
      await page.selectOption('#examples', name);
      await page.waitForFunction((before) => document.getElementById('output').dataset.rendered > before, done);
      await page.waitForFunction(linked);
    } else {
      await support.openSource(page, source, name);
      assert.equal(await page.inputValue('#examples'), '', `${what}: no example is named`);
    }
    assert.deepEqual(await support.shown(page), expected, what);
    const download = await support.downloaded(page);
    assert.deepEqual(download.bytes, expected, what);
    assert.equal(download.name, name.replace(/\.pas$/, '.listing'), what);
    assert.deepEqual(await linkHeld(page), { bytes: source, name }, what);
    assert.equal(await page.textContent('#source-name'), name, what);
    await checkDrawing(page, what, source, expected);
    if (!example) {
      await page.reload();
      await page.waitForFunction(linked);
      assert.deepEqual(await support.shown(page), expected, `${what} after a reload`);
      assert.equal(await page.textContent('#source-name'), name, `${what} after a reload`);
    }
  }
  assert.deepEqual(page.errors, []);
});
