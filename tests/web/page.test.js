// The page in headless Chromium, opened from disk as a user opens it: a link holds every byte, a
// large source is listed whole, the editor, the marks, the file opening and the keyboard work,
// and the page keeps to its own files and its budget.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const support = require('./support');

const { root, site, pageAddress, runOnSource, launchChromium } = support;

const examplesDir = path.join(root, 'examples');

let browser;
before(async () => {
  browser = await launchChromium();
});
after(() => browser.close());

const newPage = (options) => support.newPage(browser, options);
const freshPage = (options) => support.freshPage(browser, options);
const { shown, downloaded } = support;

const renderCount = () => Number(document.getElementById('output')?.dataset.rendered || 0);

// Runs `action` and waits until the listing it starts is on the page; after a navigation, until
// the new page's first listing is.
async function listingAfter(page, action, { navigates = false } = {}) {
  const done = navigates ? 0 : await page.evaluate(renderCount);
  await action();
  await page.waitForFunction(`(${renderCount})() > ${done}`);
}

const editorSource = (page) => page.evaluate(() => Array.from(pascalsPage.editorSource()));
const editorText = (page) => page.evaluate(() => pascalsPage.state.editor.doc().toString());
// Whether the editor has the focus, and where its cursor is.
const editorCursor = (page) =>
  page.evaluate(() => {
    const { view } = pascalsPage.state.editor;
    return [view.hasFocus, view.state.selection.main.head];
  });

// The console program's output for a file of `source`, its name typed at the prompt.
function consoleListing(source) {
  const run = runOnSource(source);
  assert.equal(run.status, 0);
  return run.output;
}

test('a link holds the source: every byte, CR, tab, NUL and bytes above 127 included', async () => {
  const text = 'program p;\r\x00\t\x1a x\n\xe9\xff\r\n\r(* <b>&amp; *)\x7f';
  const source = Buffer.from(text, 'latin1');
  const page = await freshPage({ hash: `#src=${source.toString('base64url')}` });
  assert.deepEqual(await editorSource(page), [...source]);
  assert.equal(
    await page.textContent('#source-facts'),
    `The listing is made from ${source.length} bytes, UTF-8 but 2 bytes shown as hexadecimal;` +
      ' line ends CR, LF, CR LF.',
  );
  assert.deepEqual(await shown(page), consoleListing(source));
});

test('a large source is listed whole, as the console program lists it', async () => {
  let source = '';
  for (let i = 0; source.length < 1 << 20; ++i) {
    source += `procedure p${i};\r\n\tvar x${i}: integer; (* a comment ${i} *)\r\n`;
    source += `begin x${i} := ${i} * 3 + 'a' ; if x${i} > 1e5 then x := $ ${i} end;\r\n`;
  }
  const bytes = Buffer.from(source, 'latin1');
  const expected = consoleListing(bytes);
  const page = await freshPage();
  await support.openSource(page, bytes, 'large.pas');
  assert.deepEqual((await downloaded(page)).bytes, expected);
  assert.deepEqual(await shown(page), expected);
});

// Empties the editor and types `text` into it, Tab for a tab.
async function typeInto(page, text) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  for (const [i, part] of text.split('\t').entries()) {
    if (i > 0) await page.keyboard.press('Tab');
    await page.keyboard.type(part);
  }
}

// Waits until the listing shown is the console program's for `bytes`.
async function listingOf(page, bytes) {
  const expected = consoleListing(bytes);
  await page
    .waitForFunction(
      (text) =>
        [...document.querySelectorAll('#output .chunk > div')]
          .map((line) => `${line.textContent}\r\n`)
          .join('') === text,
      expected.toString('latin1'),
    )
    .catch(() => {});
  return expected;
}

test('typing lists the source again; Tab inserts a tab; Escape, then Tab, moves on', async () => {
  const page = await freshPage();
  await typeInto(page, 'program\ttabbed;');
  assert.equal(await editorText(page), 'program\ttabbed;');
  // A pause in the typing may have listed a part of it first: wait for the whole text's listing.
  const expected = await listingOf(page, Buffer.from('program\ttabbed;'));
  assert.deepEqual(await shown(page), expected);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'listing');
  assert.equal(await editorText(page), 'program\ttabbed;');
});

// Each '|' is where a mark must put the cursor: tabs, CR LF line ends, bytes above 127 and
// dropped control bytes lie before the marks.
const marked = [
  'program m;',
  '\t(* \xe9 *) x := |$ y;',
  'a\t\tb\t|? \x01\x02    |@',
  "s := ''| + 1;",
  '\t\tn := 1e400|;',
  `a := ${'1 + '.repeat(40)}|$;`, // past the editor's width: it scrolls to the cursor
];

test('a click on a mark puts the cursor where the mark points', async () => {
  const expected = [];
  const lines = [];
  let lineStart = 0; // in the editor, which shows CR LF as one line end
  for (const line of marked) {
    const parts = line.split('|');
    let at = lineStart;
    for (const part of parts.slice(0, -1)) expected.push((at += part.length));
    lines.push(parts.join(''));
    lineStart += parts.join('').length + 1;
  }
  const hash = `#src=${Buffer.from(lines.join('\r\n'), 'latin1').toString('base64url')}`;
  const page = await freshPage({ hash });
  const marks = await page.$$('.mark');
  const cursors = [];
  for (const mark of marks) {
    await mark.click();
    const [focused, cursor] = await editorCursor(page);
    cursors.push(focused && cursor);
  }
  assert.deepEqual(cursors, expected);
  assert.ok((await page.$eval('.cm-scroller', (scroller) => scroller.scrollLeft)) > 0);
  const titles = await page.$$eval('.mark', (all) => all.map((mark) => mark.title));
  assert.equal(titles[0], '24: a character that begins no symbol');
  assert.equal(titles[3], '38: an empty string literal');
  assert.match(titles[4], /^21: a number literal out of range/);
});

test('a click on a listed line puts the cursor at the character clicked', async () => {
  const page = await freshPage();
  await listingAfter(page, () => page.selectOption('#examples', 'layout.pas'));
  const samples = await page.$$eval('.listed', (lines) => {
    const found = [];
    const view = document.getElementById('listing').getBoundingClientRect();
    for (const line of lines.slice(0, 8)) {
      const node = line.firstChild;
      for (let i = 7; node && i < node.length; i += 3) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const box = range.getBoundingClientRect();
        if (node.data[i] === ' ' || box.right > view.right - 20) continue;
        found.push({ character: node.data[i], x: box.left + 1, y: box.top + box.height / 2 });
      }
    }
    return found;
  });
  assert.ok(samples.length > 20);
  for (const { character, x, y } of samples) {
    await page.mouse.click(x, y);
    const atCursor = await page.evaluate(() => {
      const { view } = pascalsPage.state.editor;
      const head = view.state.selection.main.head;
      return view.state.doc.sliceString(head, head + 1);
    });
    assert.equal(atCursor, character);
  }
});

test('the keyboard alone opens an example and reaches a mark', async () => {
  const page = await freshPage();
  const order = [];
  const before = await editorText(page);
  // Tab moves through the page, the source included, and types nothing into it.
  for (let i = 0; i < 7; ++i) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
  }
  assert.deepEqual(order, ['open', 'examples', 'download', 'legend-toggle', 'practice-toggle', 'cm-content', 'listing']);
  assert.equal(await editorText(page), before);
  assert.equal(await page.textContent('#source-name'), 'primes.pas');
  await page.focus('#examples');
  await listingAfter(page, () => page.selectOption('#examples', 'lexical-errors.pas'));
  await page.focus('#listing');
  // Down to the first line with a mark, then right to its mark: no Tab per mark.
  let item = null;
  for (let step = 0; step < 60 && !item; ++step) {
    await page.keyboard.press('ArrowDown');
    item = await page.evaluate(() => {
      const line = document.querySelector('.current')?.closest('.names');
      return line && line.querySelector('.mark') ? line.dataset.line : null;
    });
  }
  assert.ok(item, 'a line with a mark is reached');
  while (!(await page.evaluate(() => document.querySelector('.current').classList.contains('mark')))) {
    await page.keyboard.press('ArrowRight');
  }
  await page.keyboard.press('Enter');
  const [focused, cursor] = await editorCursor(page);
  const line = await page.evaluate(
    (pos) => pascalsPage.state.editor.doc().lineAt(pos).number - 1,
    cursor,
  );
  assert.deepEqual([focused, line], [true, Number(item)]);
});

test('a file dropped on the page is opened', async () => {
  const page = await freshPage();
  const source = fs.readFileSync(path.join(examplesDir, 'layout.pas'));
  const transfer = await page.evaluateHandle((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'dropped.pas'));
    return data;
  }, [...source]);
  await listingAfter(page, async () => {
    await page.dispatchEvent('#listing', 'dragover', { dataTransfer: transfer });
    await page.dispatchEvent('#listing', 'drop', { dataTransfer: transfer });
  });
  assert.deepEqual(await editorSource(page), [...source]);
  assert.equal(await page.textContent('#source-name'), 'dropped.pas');
  const expected = fs.readFileSync(path.join(examplesDir, 'layout.listing'));
  assert.deepEqual(await shown(page), expected);
});

test("a failed run shows the program's report and exit status", async () => {
  const page = await freshPage();
  await listingAfter(page, () =>
    page.evaluate(() => pascalsPage.startRun([], new TextEncoder().encode('missing.pas\r\n'))),
  );
  const report = await page.$$eval('#output .report', (lines) => lines.map((l) => l.textContent));
  assert.match(report[0], /^Runtime error 2 at 0x[0-9A-F]{8}$/);
  assert.ok(report.length >= 2);
  assert.equal(await page.textContent('#exit'), 'exit status 2: the named file does not exist');
  assert.equal(await page.getAttribute('#exit', 'class'), 'failed');
});

test('the page asks for nothing but its own files, from disk and from a static host', async () => {
  const server = http.createServer((request, response) => {
    const file = path.join(site, path.normalize(new URL(request.url, 'http://x').pathname));
    fs.readFile(file, (error, data) => {
      response.writeHead(error ? 404 : 200);
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const hosted = `http://127.0.0.1:${server.address().port}/index.html`;
  try {
    for (const address of [pageAddress, hosted]) {
      const page = await newPage();
      const requests = [];
      page.context().on('request', (request) => requests.push(request.url()));
      await listingAfter(page, () => page.goto(address), { navigates: true });
      // A comparison loads the judging.
      await page.click('#compare summary');
      await page.fill('#compare-text', 'x');
      await page.waitForFunction(() => document.getElementById('compare-result').dataset.compared);
      const base = address.slice(0, address.lastIndexOf('/') + 1);
      const own = ['index.html', 'page.css', 'examples.js', 'scanner.js', 'page.js', 'judging.js'];
      const outside = requests.filter(
        (url) => !own.some((file) => url === base + file) && !/^(blob|data):/.test(url),
      );
      assert.deepEqual(outside, [], address);
      for (const file of own) assert.ok(requests.includes(base + file), `${file} is seen`);
      const expected = fs.readFileSync(path.join(examplesDir, 'primes.listing'));
      assert.deepEqual(await shown(page), expected, address);
    }
  } finally {
    server.close();
  }
});

test('what the page loads to show its first listing stays under 512 KiB; the judging loads when asked for', async () => {
  const page = await newPage();
  const requests = [];
  page.context().on('request', (request) => requests.push(request.url()));
  await listingAfter(page, () => page.goto(pageAddress), { navigates: true });
  const loaded = requests.filter((url) => url.startsWith('file:')).map((url) => path.basename(url));
  assert.deepEqual(loaded.sort(), ['examples.js', 'index.html', 'page.css', 'page.js', 'scanner.js']);
  const total = loaded.reduce((sum, file) => sum + fs.statSync(path.join(site, file)).size, 0);
  assert.ok(total < 512 * 1024, `${total} bytes`);
  const files = fs.readdirSync(site).filter((file) => !loaded.includes(file));
  assert.deepEqual(files, ['judging.js']);
  await page.click('#compare summary');
  await page.fill('#compare-text', 'x');
  await page.waitForFunction(() => document.getElementById('compare-result').dataset.compared);
  assert.ok(requests.some((url) => url.endsWith('/judging.js')));
  assert.equal(await page.textContent('#compare-verdict strong'), 'wrong-answer');
});

test('at phone width the page fits and the listing follows the editor', async () => {
  const page = await freshPage({ viewport: { width: 390, height: 844 }, isMobile: true });
  const layout = await page.evaluate(() => ({
    overflow: document.documentElement.scrollWidth - window.innerWidth,
    editorBottom: document.getElementById('editor').getBoundingClientRect().bottom,
    listingTop: document.getElementById('listing').getBoundingClientRect().top,
  }));
  assert.ok(layout.overflow <= 0, `${layout.overflow} px too wide`);
  assert.ok(layout.listingTop > layout.editorBottom);
});
