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
const listing = require(path.join(support.root, 'web/listing.js'));

const { root, pageAddress, runOnSource } = support;

let browser;
before(async () => {
  browser = await support.launchChromium();
});
after(() => browser.close());

const newPage = (options) => support.newPage(browser, options);

const linked = () => Number(document.getElementById('output')?.dataset.linked || 0);
const rendered = () => Number(document.getElementById('output')?.dataset.rendered || 0);

// Opens `source` (bytes) as a file, and waits until its names are linked to their records.
async function openSource(page, source, { name = 'fixture.pas' } = {}) {
  const done = await page.evaluate(rendered);
  await page.setInputFiles('#file', { name, mimeType: 'text/plain', buffer: Buffer.from(source) });
  await page.waitForFunction(`(${rendered})() > ${done}`);
  await page.waitForFunction(`(${linked})() === (${rendered})()`);
}

async function openPage(page, hash = '') {
  await page.goto(pageAddress + hash);
  await page.waitForFunction(`(${rendered})() > 0`);
}

// The fixture: a string of a two-byte character, an illegal character marked, another whose mark
// is dropped, a CR line end.
const fixture = Buffer.from("s := '\xc3\xa9' $%\rx", 'latin1');
// The editor's text that holds bytes [from, to) of `source`: a mark's (to = from + 1) is the whole
// character its byte belongs to.
function textOfBytes(source, from, to) {
  const { text, ends } = listing.decodeSource(source);
  const { map } = listing.encodeSource(text.split('\n'), ends);
  const start = listing.positionAt(map, from);
  let end = listing.positionAt(map, to);
  if (end === start && to > from) end = start + (text.codePointAt(start) > 0xffff ? 2 : 1);
  return text.slice(start, end);
}

// What the page highlights in the editor for each record: the text of its 'current' layer.
const highlights = (page) =>
  page.evaluate(() => {
    const found = [];
    const { table } = listed.records;
    for (let i = 0; i < table.kind.length; ++i) {
      showRecord(i, 'test');
      found.push(editor.marks('current').map(({ from, to }) => editor.doc().sliceString(from, to)).join(''));
    }
    return found;
  });

function recordsOf(page) {
  return page.evaluate(() => {
    const { table } = listed.records;
    return Array.from(table.kind, (_, i) => recordAt(table, i));
  });
}

test('for every case whose source is a file and every example, each record highlights its bytes', async () => {
  const sources = [];
  for (const name of fs.readdirSync(path.join(root, 'tests/e2e/cases')).sort()) {
    const dir = path.join(root, 'tests/e2e/cases', name);
    if (fs.existsSync(path.join(dir, 'status'))) continue;
    const typed = fs.readFileSync(path.join(dir, 'input'), 'latin1').split(/\r\n|\r|\n/)[0];
    const file = path.join(dir, typed.replace(/\\/g, '/'));
    if (typed !== '' && fs.statSync(file, { throwIfNoEntry: false })?.isFile()) sources.push(file);
  }
  for (const name of fs.readdirSync(path.join(root, 'examples'))) {
    if (name.endsWith('.pas')) sources.push(path.join(root, 'examples', name));
  }
  assert.ok(sources.length >= 18, `${sources.length} sources`);
  const page = await newPage();
  await openPage(page);
  for (const file of sources) {
    const source = fs.readFileSync(file);
    await openSource(page, source);
    const records = await recordsOf(page);
    const reported = support.symbolRecords(source).split('\n').filter(Boolean).map((l) => JSON.parse(l));
    assert.deepEqual(records, reported, `${file}: the page's records are the JSON Lines program's`);
    const expected = records.map((r) =>
      textOfBytes(source, r.offset, r.kind === 'mark' ? r.offset + 1 : r.end_offset).replace(/\n/g, ''),
    );
    assert.deepEqual(await highlights(page), expected, file);
    // Each name and caret of the listing is its record's.
    const names = await page.$$eval('.sym', (all) => all.map((element) => element.textContent));
    assert.deepEqual(names, records.filter((r) => r.kind === 'symbol').map((r) => r.symbol), file);
    const carets = await page.$$eval('.mark', (all) => all.map((element) => element.textContent));
    const shown = records.filter((r) => r.kind === 'mark' && r.shown);
    assert.deepEqual(carets, shown.map((r) => `^${String(r.number).padStart(2)}`), file);
  }
  assert.deepEqual(page.errors, []);
});

test('hover, caret and pointer link a name, a mark and a character', async () => {
  const page = await newPage();
  await openPage(page);
  await openSource(page, fixture);
  const currentText = () =>
    page.evaluate(() =>
      editor.marks('current').map(({ from, to }) => editor.doc().sliceString(from, to)).join(''),
    );
  // A name hovered: its characters in the editor, its record below.
  const names = [
    ['ident', 's', /^ident: line 0, column 1 .*word "s", not reserved/],
    ['becomes', ':=', /^becomes: line 0, column 3 to line 0, column 4 \(bytes 2 to 3\)\.$/],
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
      const { left, top, bottom } = editor.view.coordsAtPos(at, 1);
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
  await page.evaluate(() => editor.view.dispatch({ selection: { anchor: 3 } }));
  assert.match(await page.textContent('#record'), /^becomes/);
  // A name clicked holds its record, until a click in the editor.
  await (await page.$$('.sym'))[2].click();
  assert.match(await page.textContent('#record'), /^stringt/);
  const first = await page.evaluate(() => {
    const { left, top, bottom } = editor.view.coordsAtPos(0, 1);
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
  const page = await newPage();
  await openPage(page);
  await openSource(page, fixture);
  await page.focus('#listing');
  const seen = [];
  for (let i = 0; i < 5; ++i) {
    await page.keyboard.press('ArrowRight');
    seen.push(await page.evaluate(() => [document.querySelector('#output .current').textContent,
      editor.marks('current').map(({ from, to }) => editor.doc().sliceString(from, to)).join('')]));
  }
  const expected = [['ident', 's'], ['becomes', ':='], ['stringt', "'\u00e9'"], ['^24', '$'],
    ['ident', 'x']];
  assert.deepEqual(seen, expected);
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.querySelector('#output .current').textContent), 'ident');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.deepEqual(
    await page.evaluate(() => [editor.view.hasFocus, editor.view.state.selection.main.head]),
    [true, 2],
  );
});

test('a tap at phone width holds the symbol and brings the editor into view', async () => {
  const page = await newPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  await openPage(page);
  // Enough lines that the listing's last mark is far below the editor.
  const lines = [];
  for (let i = 0; i < 40; ++i) lines.push(`x${i} := ${i};`);
  lines.push('y := $;');
  const source = Buffer.from(lines.join('\r\n'), 'latin1');
  await openSource(page, source);
  const mark = await page.$('.mark');
  await mark.scrollIntoViewIfNeeded();
  await mark.tap();
  const view = await page.evaluate(() => {
    const head = editor.view.state.selection.main.head;
    const box = editor.view.coordsAtPos(head);
    return { head, top: box && box.top, bottom: box && box.bottom, height: innerHeight };
  });
  assert.equal(view.head, lines.join('\n').indexOf('$'));
  assert.ok(view.top >= 0 && view.bottom <= view.height, JSON.stringify(view));
  assert.match(await page.textContent('#record'), /^mark 24/);
  const record = await page.$eval('#record', (element) => element.getBoundingClientRect().bottom);
  assert.ok(record <= view.height, 'the record is in view');
});

test('the legend: all 51 symbols, what each stands for, how often; one chosen is highlighted', async () => {
  const page = await newPage();
  await openPage(page);
  await openSource(page, fixture);
  await page.click('#legend-toggle');
  const rows = await page.$$eval('#legend-rows tr', (all) =>
    all.map((row) => [...row.cells].map((cell) => cell.textContent)),
  );
  assert.deepEqual(rows.map(([name]) => name), listing.symbolNames);
  const counts = Object.fromEntries(rows.map(([name, , count]) => [name, Number(count)]));
  assert.deepEqual(Object.entries(counts).filter(([, count]) => count > 0),
    [['stringt', 1], ['becomes', 1], ['ident', 2]]);
  assert.equal(rows.find(([name]) => name === 'becomes')[1], ':=');
  await page.click('#legend-rows button[data-ordinal="36"]');
  const chosen = await page.evaluate(() =>
    editor.marks('chosen').map(({ from, to }) => editor.doc().sliceString(from, to)),
  );
  assert.deepEqual(chosen, ['s', 'x']);
  assert.equal(await page.evaluate(() => CSS.highlights.get('chosen').size), 2);
});

test('the panes keep together: scrolling one brings the other to the same line', async () => {
  const page = await newPage();
  await openPage(page);
  const lines = Array.from({ length: 400 }, (_, i) => `(* line ${i} *)`);
  await openSource(page, Buffer.from(lines.join('\n')));
  const wheel = async (selector, delta) => {
    const box = await page.$eval(selector, (element) => {
      const { left, top, width, height } = element.getBoundingClientRect();
      return { x: left + width / 2, y: top + height / 2 };
    });
    await page.mouse.move(box.x, box.y);
    await page.mouse.wheel(0, delta);
  };
  await wheel('#editor', 3600);
  await page.waitForFunction(() => editor.topLine() > 100 && topListedLine() === editor.topLine());
  const top = await page.evaluate(() => editor.topLine());
  await wheel('#listing', -1500);
  await page.waitForFunction(
    (before) => topListedLine() < before && Math.abs(editor.topLine() - topListedLine()) <= 1,
    top,
  );
});

test('the line numbers are the listing\'s, whatever the line ends', async () => {
  const page = await newPage();
  await openPage(page);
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
    assert.deepEqual(await page.evaluate(() => Array.from(editorSource())), [...source]);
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
  const page = await newPage();
  for (const [what, hash, text, words] of addresses) {
    await openPage(page, hash);
    await page.waitForFunction(() => /lines listed/.test(document.getElementById('status').textContent));
    await page.waitForTimeout(200);
    if (text !== null) assert.equal(await page.evaluate(() => editor.doc().toString()), text, what);
    const status = await page.textContent('#status');
    if (words) assert.match(status, words, what);
    else assert.doesNotMatch(status, /address/, what);
    assert.equal(await page.evaluate(() => location.hash), hash, what);
  }
});

test('a link holds the compressed source and its file name, and old links open', async () => {
  const page = await newPage();
  await openPage(page);
  const source = Buffer.from(`program p; ${'begin end; '.repeat(200)}\r\n`, 'latin1');
  await openSource(page, source, { name: 'long.pas' });
  await page.waitForFunction(() => location.hash.startsWith('#z='));
  const link = await page.evaluate(() => location.href);
  const [, z, name] = /#z=([^&]*)&name=(.*)$/.exec(link);
  assert.deepEqual(zlib.inflateRawSync(Buffer.from(z, 'base64url')), source);
  assert.equal(name, 'long.pas');
  assert.ok(link.length < source.toString('base64url').length / 4, `${link.length} characters`);
  const other = await newPage();
  await openPage(other, link.slice(link.indexOf('#')));
  assert.deepEqual(await other.evaluate(() => Array.from(editorSource())), [...source]);
  assert.equal(await other.textContent('#source-name'), 'long.pas');
});

test('characters outside Latin-1 come back the same, typed or read from a file', async () => {
  const page = await newPage();
  await openPage(page);
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('x := \'\u00e9\u2500\u{1f600}\';');
  await page.evaluate(() => editor.view.dispatch({ changes: { from: 0, insert: '\ud83d' } }));
  const typed = await page.evaluate(() => editor.doc().toString());
  assert.equal(typed, '\ufffdx := \'\u00e9\u2500\u{1f600}\';', 'a lone surrogate is shown as U+FFFD at once');
  await page.waitForFunction(() => location.hash.startsWith('#z='));
  await page.reload();
  await page.waitForFunction(`(${rendered})() > 0`);
  assert.equal(await page.evaluate(() => editor.doc().toString()), typed);
  // é typed and é read from a UTF-8 file are the same bytes.
  const bytes = await page.evaluate(() => Array.from(editorSource()));
  assert.deepEqual(bytes, [...Buffer.from(typed, 'utf8')]);
  assert.match(await page.textContent('#source-facts'), /UTF-8; no line end/);
});

test('after an edit, a download at once saves the new listing, and a reload at once keeps the edit', async () => {
  const page = await newPage();
  await openPage(page);
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('x');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const expected = runOnSource(Buffer.from(await page.evaluate(() => editorSource()))).output;
  assert.deepEqual(fs.readFileSync(await download.path()), expected);
  await page.keyboard.type('yz');
  const text = await page.evaluate(() => editor.doc().toString());
  await page.reload();
  await page.waitForFunction(`(${rendered})() > 0`);
  assert.equal(await page.evaluate(() => editor.doc().toString()), text);
});

test('the page fits the window at 1280 x 800 and 1366 x 768', async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 1366, height: 768 }]) {
    const page = await newPage({ viewport });
    await openPage(page);
    const over = await page.evaluate(() => document.documentElement.scrollHeight - innerHeight);
    assert.ok(over <= 0, `${viewport.width} x ${viewport.height}: ${over} px too tall`);
  }
});

test('a Ctrl-Z at the start of a line: the page says where the source ends', async () => {
  const page = await newPage();
  await openPage(page);
  await openSource(page, Buffer.from('begin\r\n\x1a end\r\nnever read\r\n', 'latin1'));
  assert.match(await page.textContent('#exit'), /The source ends at line 1: a Ctrl-Z \(byte 26\) at the start of a line ends it, so the 3 lines from there are not scanned/);
});

test('the screenshot: a symbol highlighted and its record', async () => {
  const page = await newPage();
  await openPage(page);
  const source = fs.readFileSync(path.join(root, 'examples/lexical-errors.pas'));
  await openSource(page, source, { name: 'lexical-errors.pas' });
  const names = (await page.$$('.names'))[5];
  await (await names.$$('.sym, .mark'))[3].hover();
  assert.match(await page.textContent('#record'), /^intcon: line 5/);
  const screenshot = process.env.PAGE_SCREENSHOT || path.join(root, 'build/web/page.png');
  await page.screenshot({ path: screenshot });
  assert.ok(fs.statSync(screenshot).size > 10000);
});
