// The page's links between the listing and the source, in headless Chromium: every symbol's and
// mark's characters highlighted from its record, for every case whose source is a file and every
// example; hover, caret, pointer, keyboard and tap; the legend; the panes kept together; and the
// faults found when the page was tried.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const support = require('./support');

const { root, runOnSource } = support;

let browser;
before(async () => {
  browser = await support.launchChromium();
});
after(() => browser.close());


const openSource = (page, source, { name } = {}) => support.openSource(page, source, name);
const freshPage = (options) => support.freshPage(browser, options);

// The text the editor draws with class `className`.
const drawn = async (page, className) => (await support.drawnIn(page, `.${className}`)).join('');

// The fixture: a string of a two-byte character, an illegal character marked, another whose mark
// is dropped, a CR line end.
const fixture = Buffer.from("s := '\xc3\xa9' $%\rx", 'latin1');
test('hover, caret and pointer link a name, a mark and a character', async () => {
  const page = await freshPage();
  await openSource(page, fixture);
  const currentText = async () => (await support.drawnCurrent(page)).join('');
  // A name hovered: its characters in the editor, its record below.
  const names = [
    ['ident', 's', /^ident: line 0, column 1 .*word "s", not reserved/],
    ['becomes', ':=', /^becomes: line 0, columns 3 to 4 as listed \(bytes 2 to 3\)\.$/],
    ['stringt', "'\u00e9'", /^stringt: .*text '\u00c3\u00a9', length 2/],
    ['ident', 'x', /^ident: line 1, column 1 .*word "x"/],
  ];
  const elements = await page.$$('.sym');
  assert.equal(elements.length, names.length);
  for (const [i, [name, text, record]] of names.entries()) {
    await elements[i].hover();
    assert.equal(await elements[i].textContent(), name);
    assert.equal(await currentText(), text, name);
    assert.match(await page.textContent('#record'), record);
  }
  await page.hover('.mark');
  assert.equal(await currentText(), '$');
  assert.match(await page.textContent('#record'), /^mark 24: a character that begins no symbol; it points at line 0, column 11/);

  // The pointer on the source: the symbol that holds the character and its name in the listing.
  const pointAt = async (pos) => {
    const box = await page.evaluate((at) => {
      const { left, top, bottom } = pascalsPage.state.editor.view.coordsAtPos(at, 1);
      return { x: left + 2, y: (top + bottom) / 2 };
    }, pos);
    await page.mouse.move(box.x, box.y);
    return {
      record: await page.textContent('#record'),
      listing: await page.evaluate(() =>
        [...(CSS.highlights.get('current') || [])].map((range) => range.toString()),
      ),
    };
  };
  const atString = await pointAt(7); // the closing quote
  assert.match(atString.record, /^stringt/);
  assert.ok(atString.listing.includes('stringt'), atString.listing);
  assert.ok(atString.listing.includes("'\u00c3\u00a9'"), 'the listed line\'s characters too');
  assert.match((await pointAt(4)).record, /^A blank \(byte 4\) makes no symbol/);
  assert.match((await pointAt(10)).record, /Not shown in the listing: within three columns/);

  // The caret does the same.
  await page.evaluate(() => pascalsPage.state.editor.view.dispatch({ selection: { anchor: 3 } }));
  assert.match(await page.textContent('#record'), /^becomes/);
  // A name clicked holds its record, until a click in the pascalsPage.state.editor.
  await (await page.$$('.sym'))[2].click();
  assert.match(await page.textContent('#record'), /^stringt/);
  const first = await page.evaluate(() => {
    const { left, top, bottom } = pascalsPage.state.editor.view.coordsAtPos(0, 1);
    return { x: left + 1, y: (top + bottom) / 2 };
  });
  await page.mouse.click(first.x, first.y);
  assert.match(await page.textContent('#record'), /^ident: line 0, column 1/);

  // Every lexical error is marked in the editor, the dropped one too.
  const errors = await page.$$eval('.cm-content .cm-lexical-error', (all) =>
    all.map((element) => [element.textContent, element.classList.contains('cm-dropped')]),
  );
  assert.deepEqual(errors, [['$', false], ['%', true]]);
  assert.deepEqual(page.errors, []);
});

test('the arrow keys move through the names and marks, the editor following', async () => {
  const page = await freshPage();
  await openSource(page, fixture);
  await page.focus('#listing');
  const seen = [];
  for (let i = 0; i < 5; ++i) {
    await page.keyboard.press('ArrowRight');
    const item = await page.textContent('#output .current');
    seen.push([item, (await support.drawnCurrent(page)).join('')]);
  }
  const expected = [['ident', 's'], ['becomes', ':='], ['stringt', "'\u00e9'"], ['^24', '$'],
    ['ident', 'x']];
  assert.deepEqual(seen, expected);
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.querySelector('#output .current').textContent), 'ident');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.deepEqual(
    await page.evaluate(() => {
      const { view } = pascalsPage.state.editor;
      return [view.hasFocus, view.state.selection.main.head];
    }),
    [true, 2],
  );
});

test('a tap at phone width holds the symbol without leaving the listing; a second tap goes there', async () => {
  const page = await freshPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  // Enough lines that the listing's last mark is far below the editor.
  const lines = [];
  for (let i = 0; i < 40; ++i) lines.push(`x${i} := ${i};`);
  lines.push('y := $;');
  const source = Buffer.from(lines.join('\r\n'), 'latin1');
  await openSource(page, source);
  const mark = await page.$('.mark');
  await mark.scrollIntoViewIfNeeded();
  const scrolled = await page.evaluate(() => scrollY);
  await mark.tap();
  assert.match(await page.textContent('#record'), /^mark 24/);
  // The editor scrolls to it once the listing's highlight is painted.
  await page.waitForFunction(() => String([...(CSS.highlights.get('editor-mark') || [])]) === '$');
  const focused = () => page.evaluate(() => document.activeElement.closest('#editor') !== null);
  assert.equal(await focused(), false, 'the editor is not focused');
  assert.equal(await page.evaluate(() => scrollY), scrolled, 'the page stays at the listing');
  const record = await page.$eval('#record', (element) => element.getBoundingClientRect().bottom);
  assert.ok(record <= 844, 'the record is in view');
  await mark.tap();
  assert.equal(await focused(), true, 'a second tap puts the cursor there');
});

test('the legend: all 51 symbols, what each stands for, how often; one chosen is highlighted', async () => {
  const page = await freshPage();
  await openSource(page, fixture);
  await page.click('#legend-toggle');
  const rows = await page.$$eval('#legend-rows tr', (all) =>
    all.map((row) => [...row.cells].map((cell) => cell.textContent)),
  );
  const { symbolNames } = await support.pageModule('records.mjs');
  assert.deepEqual(rows.map(([name]) => name), symbolNames);
  const counts = Object.fromEntries(rows.map(([name, , count]) => [name, Number(count)]));
  assert.deepEqual(Object.entries(counts).filter(([, count]) => count > 0),
    [['stringt', 1], ['becomes', 1], ['ident', 2]]);
  assert.equal(rows.find(([name]) => name === 'becomes')[1], ':=');
  await page.click('#legend-rows button[data-ordinal="36"]');
  assert.equal(await drawn(page, 'cm-chosen'), 'sx');
  assert.equal(await page.evaluate(() => CSS.highlights.get('chosen').size), 2);
});

test('the legend counts the marks as the carets drawn and the marks dropped, and says what the numbers mean', async () => {
  const page = await freshPage();
  // $%@ : three illegal characters side by side, the second and third within three columns of
  // a caret before them; then a number out of range and an empty string.
  await openSource(page, Buffer.from("x := $%@;\r\ny := 99999999999 + '';\r\n", 'latin1'));
  await page.click('#legend-toggle');
  const carets = await page.$$eval('#output .mark', (marks) => marks.length);
  const total = await page.textContent('#legend-total');
  const [, marks, shown, dropped] = /(\d+) marks: (\d+) carets shown, (\d+) dropped/.exec(total);
  assert.equal(Number(shown), carets);
  assert.equal(Number(marks), Number(shown) + Number(dropped));
  assert.ok(Number(dropped) > 0, total);
  const meanings = await page.textContent('#legend-marks');
  const { marks: list } = await support.pageModule('symbols.mjs');
  for (const [number, { text }] of Object.entries(list)) assert.ok(meanings.includes(`${number}, a${/^[aeiou]/.test(text) ? 'n' : ''} ${text}`), number);
  assert.match(meanings, /counted from 0 and columns from 1/);
  assert.match(await page.textContent('#listing-help'), /counted from 0 and columns\s+from 1/);
});

test('a one-byte symbol is "byte N", not "bytes N to N"', async () => {
  const page = await freshPage();
  await openSource(page, Buffer.from('x := 1;\r\n', 'latin1'));
  await page.hover('.sym >> nth=0');
  assert.match(await page.textContent('#record'), /\(byte 0\)/);
  await page.hover('.sym >> nth=1');
  assert.match(await page.textContent('#record'), /\(bytes 2 to 3\)/);
});

test('the line numbers are the listing\'s, whatever the line ends', async () => {
  const page = await freshPage();
  for (const text of ['a\rb\rc', 'a\r\nb\nc\rd\r\n', '\r\r\n\n\r']) {
    const source = Buffer.from(text, 'latin1');
    await openSource(page, source);
    const numbers = await page.$$eval('.cm-lineNumbers .cm-gutterElement', (all) =>
      all
        .filter((element) => element.style.visibility !== 'hidden')
        .map((element) => element.textContent)
        .filter((number) => number !== ''),
    );
    const listed = await page.$$eval('.listed', (all) => all.map((element) => element.dataset.line));
    assert.deepEqual(numbers, listed, JSON.stringify(text));
    assert.deepEqual(await page.evaluate(() => Array.from(pascalsPage.editorSource())), [...source]);
  }
});

// What each address shows and says; the address itself stays as it was.
const addresses = [
  ['padded base64', `#src=${Buffer.from('x := 1;;').toString('base64')}`, 'x := 1;;', ''],
  ['other parameters', `#src=${Buffer.from('y').toString('base64url')}&v=2`, 'y', /"v" means nothing/],
  ['a malformed source', '#src=ab$cd', null, /src= is not a source: '\$' at character 3/],
  ['a malformed compressed source', '#z=AAAA', null, /z= is not a compressed source/],
];

test('an address that cannot be read whole says what is wrong and is kept', async () => {
  for (const [what, hash, text, words] of addresses) {
    const page = await freshPage({ hash });
    await page.waitForFunction(() => /lines listed/.test(document.getElementById('status').textContent));
    await page.waitForTimeout(200);
    if (text !== null) assert.equal(await page.evaluate(() => pascalsPage.state.editor.doc().toString()), text, what);
    const status = await page.textContent('#status');
    if (words) assert.match(status, words, what);
    else assert.doesNotMatch(status, /address/, what);
    assert.equal(await page.evaluate(() => location.hash), hash, what);
  }
});

test('a link holds the compressed source and its file name, and old links open', async () => {
  const page = await freshPage();
  const source = Buffer.from(`program p; ${'begin end; '.repeat(200)}\r\n`, 'latin1');
  await openSource(page, source, { name: 'long.pas' });
  await page.waitForFunction(() => location.hash.startsWith('#z='));
  const link = await page.evaluate(() => location.href);
  const [, z, name] = /#z=([^&]*)&name=(.*)$/.exec(link);
  assert.deepEqual(zlib.inflateRawSync(Buffer.from(z, 'base64url')), source);
  assert.equal(name, 'long.pas');
  assert.ok(link.length < source.toString('base64url').length / 4, `${link.length} characters`);
  const other = await freshPage({ hash: link.slice(link.indexOf('#')) });
  assert.deepEqual(await other.evaluate(() => Array.from(pascalsPage.editorSource())), [...source]);
  assert.equal(await other.textContent('#source-name'), 'long.pas');
});

test('characters outside Latin-1 come back the same, typed or read from a file', async () => {
  const page = await freshPage();
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('x := \'\u00e9\u2500\u{1f600}\';');
  await page.evaluate(() => pascalsPage.state.editor.view.dispatch({ changes: { from: 0, insert: '\ud83d' } }));
  const typed = await page.evaluate(() => pascalsPage.state.editor.doc().toString());
  assert.equal(typed, '\ufffdx := \'\u00e9\u2500\u{1f600}\';', 'a lone surrogate is shown as U+FFFD at once');
  await page.waitForFunction(() => location.hash.startsWith('#z='));
  await page.reload();
  await page.waitForFunction(() => document.getElementById('output').dataset.rendered > 0);
  assert.equal(await page.evaluate(() => pascalsPage.state.editor.doc().toString()), typed);
  // é typed and é read from a UTF-8 file are the same bytes.
  const bytes = await page.evaluate(() => Array.from(pascalsPage.editorSource()));
  assert.deepEqual(bytes, [...Buffer.from(typed, 'utf8')]);
  assert.match(await page.textContent('#source-facts'), /UTF-8; no line end/);
});

test('after an edit, a download at once saves the new listing, and a reload at once keeps the edit', async () => {
  const page = await freshPage();
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('x');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const expected = runOnSource(Buffer.from(await page.evaluate(() => pascalsPage.editorSource()))).output;
  assert.deepEqual(fs.readFileSync(await download.path()), expected);
  await page.keyboard.type('yz');
  const text = await page.evaluate(() => pascalsPage.state.editor.doc().toString());
  await page.reload();
  await page.waitForFunction(() => document.getElementById('output').dataset.rendered > 0);
  assert.equal(await page.evaluate(() => pascalsPage.state.editor.doc().toString()), text);
});

test('the page fits the window at 1280 x 800 and 1366 x 768', async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 1366, height: 768 }]) {
    const page = await freshPage({ viewport });
    const over = await page.evaluate(() => document.documentElement.scrollHeight - innerHeight);
    assert.ok(over <= 0, `${viewport.width} x ${viewport.height}: ${over} px too tall`);
  }
});

test('a Ctrl-Z at the start of a line: the page says where the source ends', async () => {
  const page = await freshPage();
  await openSource(page, Buffer.from('begin\r\n\x1a end\r\nnever read\r\n', 'latin1'));
  assert.match(await page.textContent('#exit'), /The source ends at line 1: a Ctrl-Z \(byte 26\) at the start of a line ends it, so the 3 lines from there are not scanned/);
});

test('the screenshot: a symbol highlighted and its record', async () => {
  const page = await freshPage();
  const source = fs.readFileSync(path.join(root, 'examples/lexical-errors.pas'));
  await openSource(page, source, { name: 'lexical-errors.pas' });
  const names = (await page.$$('.names'))[5];
  await (await names.$$('.sym, .mark'))[3].hover();
  assert.match(await page.textContent('#record'), /^intcon: line 5/);
  const screenshot = process.env.PAGE_SCREENSHOT || path.join(root, 'build/web/page.png');
  await page.screenshot({ path: screenshot });
  assert.ok(fs.statSync(screenshot).size > 10000);
});
