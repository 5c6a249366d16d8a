// "Compare with your output": the page's comparison under node, as its worker makes it (every
// byte passed in and out of the module), then the page in headless Chromium: pasted and opened
// outputs judged, the difference shown and linked to the source's characters, and judged again
// when the source changes.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const support = require('./support');

const { comparePageScanner, runOnSource } = support;

// The console program's output for `source`, by the node build run as a console run.
function consoleOutput(source) {
  const run = runOnSource(source);
  assert.equal(run.status, 0);
  return run.output;
}

// The output's lines without their CR LF, as strings of one code unit per byte.
const outputLines = (output) => output.toString('latin1').split('\r\n').slice(0, -1);

const withLines = (lines) => Buffer.from(lines.map((line) => `${line}\r\n`).join(''), 'latin1');

const everyByte = Buffer.from(Array.from({ length: 256 }, (_, i) => i));
const sources = [
  ...fs
    .readdirSync(path.join(support.root, 'examples'))
    .filter((name) => name.endsWith('.pas'))
    .map((name) => [name, fs.readFileSync(path.join(support.root, 'examples', name))]),
  ['every byte value', everyByte],
  ['UTF-8, bytes outside it, DEL', Buffer.from("program \xc3\xa9;\r\ns:='\xe9\xff'\x7f", 'latin1')],
  ['CR-only lines and tabs', Buffer.from('program p;\r\tx\t:= 1;\r  y := $;\r', 'latin1')],
  ['no line end at all', Buffer.from('x', 'latin1')],
];

for (const [name, source] of sources) {
  test(`the page's comparison of ${name}: its output accepted, a line changed found`, async () => {
    const output = consoleOutput(source);
    const same = await comparePageScanner(source, output);
    assert.equal(same.verdict, 'accepted');
    assert.equal(same.kind, 'none');
    assert.equal(same.output_line, 0);

    const lines = outputLines(output);
    assert.deepEqual(withLines(lines), output);
    // The first line, one in the middle, the last: each changed alone is the difference found.
    for (const at of new Set([0, lines.length >> 1, lines.length - 1])) {
      const changed = lines.slice();
      changed[at] += 'X\xe9';
      const difference = await comparePageScanner(source, withLines(changed));
      const what = `output line ${at + 1}`;
      assert.equal(difference.verdict, 'wrong-answer', what);
      assert.equal(difference.output_line, at + 1, what);
      assert.equal(difference.expected, lines[at], what);
      assert.equal(difference.received, changed[at], what);
      assert.ok(difference.explanation.length > 0, what);
      const { first_offset: first, end_offset: end } = difference;
      const none = first === -1 && end === -1;
      const within = first >= 0 && first <= end && end <= source.length;
      assert.ok(none || within, `${what}: bytes ${first} to ${end}`);
    }
  });
}

test('pasted text: each line end becomes CR LF, characters as the editor writes them', async () => {
  const { pastedBytes } = await support.pageModule('encodings.mjs');
  const table = [
    ['a\nb\n', 'a\r\nb\r\n'],
    ['a\r\nb', 'a\r\nb'],
    ['a\rb\r\n\r\n', 'a\r\nb\r\n\r\n'],
    ['\u00e9 \uf7e9', '\xc3\xa9 \xe9'],
    ['', ''],
  ];
  for (const [text, bytes] of table) {
    const made = Buffer.from(pastedBytes(text));
    assert.deepEqual(made, Buffer.from(bytes, 'latin1'), JSON.stringify(text));
  }
});

test("a comparison's differences grouped by fault: most first, each kept up to its bound", async () => {
  const { faultGroups } = await support.pageModule('faults.mjs');
  const made = (fault, line) => ({ fault, rule: `${fault}'s rule`, output_line: line });
  const table = [
    [[], 3, []],
    [[made('a', 4)], 3, [['a', 1, [4]]]],
    // b has more than a: first; of equal counts, the one met first first.
    [[made('a', 4), made('b', 5), made('b', 6), made('c', 7)], 3, [['b', 2, [5, 6]], ['a', 1, [4]], ['c', 1, [7]]]],
    // Counted whole, kept to the bound.
    [[1, 2, 3, 4, 5].map((line) => made('a', line)), 2, [['a', 5, [1, 2]]]],
  ];
  for (const [differences, kept, expected] of table) {
    const groups = faultGroups(differences, kept);
    assert.deepEqual(
      groups.map((group) => [group.fault, group.count, group.differences.map((d) => d.output_line)]),
      expected,
    );
    for (const group of groups) assert.equal(group.rule, `${group.fault}'s rule`);
  }
});

test('pasted text read one byte a character: line ends CR LF, a character above U+00FF none', async () => {
  const { pastedLatin1 } = await support.pageModule('encodings.mjs');
  const table = [
    ['a\nb\r\n\u00e9', 'a\r\nb\r\n\xe9'],
    ['\uf7e9\rx', '\xe9\r\nx'],
    ['\u0100', null],
    ['', ''],
  ];
  for (const [text, bytes] of table) {
    const made = pastedLatin1(text);
    const expected = bytes === null ? null : Buffer.from(bytes, 'latin1');
    assert.deepEqual(made === null ? null : Buffer.from(made), expected, JSON.stringify(text));
  }
});

test("the listed lines an output shares with the expected one, whatever their numbers", async () => {
  const { listedLinesShared } = await support.pageModule('output.mjs');
  const expected = '\r\nPascal-S\r\n    0  program p;\r\nprogramsy ident semicolon \r\n    1  begin end.\r\n';
  const table = [
    [expected, { listed: 2, shared: 2 }],
    [expected.replace(/\r\n/g, '\n'), { listed: 2, shared: 2 }],
    // Numbers of another width: the same lines.
    [expected.replace('    0', '   0'), { listed: 2, shared: 2 }],
    ['    0  program q;\r\n    1  begin end.\r\n    2  x\r\n', { listed: 3, shared: 1 }],
    ['', { listed: 0, shared: 0 }],
  ];
  for (const [received, counts] of table) {
    assert.deepEqual({ ...listedLinesShared(expected, received) }, counts, JSON.stringify(received));
  }
});

let browser;
before(async () => {
  browser = await support.launchChromium();
});
after(() => browser.close());

// One `:=` (which a scanner that reads `:` and `=` apart writes as `colon egl`), and a string of
// UTF-8.
const source = Buffer.from("program p;\r\nvar s: char;\r\nbegin s := '\xc3\xa9' end.\r\n", 'latin1');

const { comparedAfter, openOutput } = support;

const comparingPage = (compared = source) => support.comparingPage(browser, compared);

const paste = support.pasteOutput;

const verdict = (page) => page.textContent('#compare-verdict strong');

// The expected and received lines as shown: their text (a blank shown as a dot read as a blank,
// a byte shown by its value as that byte), the bytes shown by their values, the line end shown.
const shownLines = (page) =>
  page.$$eval('.compare-lines code', (codes) =>
    codes.map((code) => {
      let text = '';
      const read = (node) => {
        if (node.nodeType === Node.TEXT_NODE) text += node.data;
        else if (node.classList.contains('blank')) text += ' ';
        else if (node.classList.contains('byte')) text += String.fromCharCode(/byte (\d+)/.exec(node.title)[1]);
        else if (!node.classList.contains('line-end')) node.childNodes.forEach(read);
      };
      code.childNodes.forEach(read);
      return {
        text,
        bytes: [...code.querySelectorAll('.byte')].map((box) => box.textContent),
        lineEnd: code.querySelector('.line-end').textContent,
      };
    }),
  );

test('the right output pasted is accepted; a paste keeps the UTF-8 of the source', async () => {
  const page = await comparingPage();
  // A clipboard gives LF line ends, and the source's é as a character.
  await paste(page, consoleOutput(source).toString('utf8').replace(/\r\n/g, '\n'));
  assert.equal(await verdict(page), 'accepted');
  assert.match(await page.textContent('#compare-verdict'), /pasted text .*CR LF/);
  assert.equal(await page.textContent('#compare summary'), 'Compare with your output: accepted');
  assert.deepEqual(page.errors, []);
});

test("`colon egl` for `:=`: wrong, the judge's explanation, both lines, `:=` linked", async () => {
  const page = await comparingPage();
  const right = consoleOutput(source).toString('latin1');
  const wrong = Buffer.from(right.replace('becomes', 'colon egl'), 'latin1');
  const expected = await comparePageScanner(source, wrong);
  await paste(page, wrong.toString('utf8'));
  assert.equal(await verdict(page), 'wrong-answer');
  assert.equal(await page.textContent('#compare-result .explanation'), expected.explanation);
  assert.deepEqual(await shownLines(page), [
    { text: expected.expected, bytes: [], lineEnd: 'CR LF' },
    { text: expected.received, bytes: [], lineEnd: 'CR LF' },
  ]);
  assert.ok(expected.received.includes('colon egl'));
  await page.click('.difference-link');
  assert.deepEqual(await support.drawnCurrent(page, ['current']), [':=']);
  // The output line that differs is highlighted in the listing.
  const listingLine = await page.evaluate(() => [...CSS.highlights.get('current')].map(String));
  assert.deepEqual(listingLine, [expected.expected]);
  assert.deepEqual(page.errors, []);
});

test('a differing line is shown in the listing from its start, beside a line wider than it', async () => {
  const wide = Buffer.from(`program p;\r\n(* ${'x'.repeat(300)} *)\r\nbegin end.\r\n`, 'latin1');
  const page = await comparingPage(wide);
  const right = consoleOutput(wide).toString('latin1');
  await paste(page, right.replace('program p;', 'program q;'));
  assert.equal(await verdict(page), 'wrong-answer');
  await page.click('.difference-link');
  assert.equal(await page.evaluate(() => document.getElementById('listing').scrollLeft), 0);
  assert.deepEqual(page.errors, []);
});

test('an opened file is compared byte for byte: LF line ends, E9 for UTF-8 C3 A9', async () => {
  const page = await comparingPage();
  const output = consoleOutput(source);
  const lf = Buffer.from(output.toString('latin1').replace(/\r\n/g, '\n'), 'latin1');
  await openOutput(page, lf);
  assert.equal(await verdict(page), 'wrong-answer');
  const explanation = await page.textContent('#compare-result .explanation');
  assert.equal(explanation, (await comparePageScanner(source, lf)).explanation);
  assert.match(explanation, /\bLF\b/);
  assert.match(await page.textContent('#compare-verdict'), /file out\.txt .*byte for byte/);

  // é written as the single byte E9: what the same text pasted would not show.
  const latin1 = Buffer.from(output.toString('latin1').replace('\xc3\xa9', '\xe9'), 'latin1');
  await openOutput(page, latin1);
  assert.equal(await verdict(page), 'wrong-answer');
  const [expected, received] = await shownLines(page);
  assert.deepEqual([expected.bytes, received.bytes], [['C3', 'A9'], ['E9']]);

  await openOutput(page, output);
  assert.equal(await verdict(page), 'accepted');
  assert.deepEqual(page.errors, []);
});

test("another source's output: the page asks whether it is", async () => {
  const page = await comparingPage();
  const other = Buffer.from('program q;\r\nvar t: integer;\r\nvar u: real;\r\nbegin end.\r\n', 'latin1');
  await openOutput(page, consoleOutput(other));
  assert.equal(await verdict(page), 'wrong-answer');
  assert.match(await page.textContent('#compare-result .another'), /^Of its 4 listed lines, 0 are this source's: is it the output for another source\?$/);
  await openOutput(page, consoleOutput(source));
  assert.equal(await page.$('#compare-result .another'), null);
  assert.deepEqual(page.errors, []);
});

test('an edit of the source judges the output kept again', async () => {
  const page = await comparingPage();
  await paste(page, consoleOutput(source).toString('utf8'));
  assert.equal(await verdict(page), 'accepted');
  await comparedAfter(page, async () => {
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('x');
  });
  assert.equal(await verdict(page), 'wrong-answer');
  await comparedAfter(page, () => page.keyboard.press('Control+z'));
  assert.equal(await verdict(page), 'accepted');
  assert.deepEqual(page.errors, []);
});
