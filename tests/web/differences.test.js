// What the Compare panel draws, read from the page in headless Chromium: every difference under
// its fault with the fault's rule, blanks and line ends shown where lines differ, the column that
// differs marked in both rows; no highlight left from a comparison before; a paste of a source
// with bytes above 127; at phone width the highlight scrolled into the window and nothing cut
// off; at desktop width the panes kept their height with the panel open.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const support = require('./support');

const { comparePageScanner, pasteOutput, openOutput, runOnSource } = support;

let browser;
before(async () => {
  browser = await support.launchChromium();
});
after(() => browser.close());

const consoleOutput = (source) => runOnSource(source).output.toString('latin1');

// The output with output line `number` (from 1) changed by `change`.
function changedLine(output, number, change) {
  const lines = output.split('\r\n');
  lines[number - 1] = change(lines[number - 1]);
  return Buffer.from(lines.join('\r\n'), 'latin1');
}

const verdict = (page) => page.textContent('#compare-verdict strong');

const source = Buffer.from('program p;\r\nvar x: integer;\r\nbegin x := 1 end.\r\n', 'latin1');

test('every difference under its fault, with the rule; the column that differs marked', async () => {
  const page = await support.comparingPage(browser, source);
  // A blank after the last name of output line 5: the rows look the same but for it.
  const received = changedLine(consoleOutput(source), 5, (line) => `${line} `);
  const answer = await comparePageScanner(source, received);
  await openOutput(page, received);
  assert.equal(await verdict(page), 'wrong-answer');
  const drawn = await page.$$eval('#compare-result .fault', (groups) =>
    groups.map((group) => ({
      fault: group.querySelector('h3 code').textContent,
      rule: group.querySelector('.rule').textContent,
      count: group.querySelectorAll('.difference').length,
    })),
  );
  assert.ok(answer.count > 0);
  assert.deepEqual(
    drawn,
    // Made in the scanner's context under node: its objects compared by their fields.
    JSON.parse(JSON.stringify(answer.faults.map(({ fault, rule, count }) => ({ fault, rule, count })))),
  );
  // The first difference's rows: the expected line's end marked where the received line goes on
  // with a blank, shown as a dot and marked.
  const marked = await page.$$eval('#compare-result .difference:first-child .compare-lines code', (codes) =>
    codes.map((code) => ({
      marked: code.querySelector('mark.at').textContent,
      blanks: code.querySelectorAll('.blank').length,
      lineEnd: code.querySelector('.line-end').textContent,
    })),
  );
  assert.deepEqual(marked, [
    { marked: 'CR LF', blanks: 0, lineEnd: 'CR LF' },
    { marked: '\u00b7', blanks: 1, lineEnd: 'CR LF' },
  ]);
  assert.match(await page.textContent('#compare-result .faults'), /^1 difference, of 1 fault: /);
  assert.deepEqual(page.errors, []);
});

test('LF line ends: the received line end shown as LF against CR LF', async () => {
  const page = await support.comparingPage(browser, source);
  const received = Buffer.from(consoleOutput(source).replace(/\r\n/g, '\n'), 'latin1');
  await openOutput(page, received);
  const ends = await page.$$eval('#compare-result .difference:first-child .line-end', (boxes) =>
    boxes.map((box) => box.textContent),
  );
  assert.deepEqual(ends, ['CR LF', 'LF']);
  assert.deepEqual(page.errors, []);
});

test('a difference of a line end alone: the line ends marked, its source line linked', async () => {
  const page = await support.comparingPage(browser, source);
  // Output line 6, source line 1, ended by LF alone.
  const received = Buffer.from(consoleOutput(source).replace('var x: integer;\r\n', 'var x: integer;\n'), 'latin1');
  await openOutput(page, received);
  const marked = await page.$$eval('#compare-result .difference:first-child mark.at', (marks) =>
    marks.map((mark) => mark.textContent),
  );
  assert.deepEqual(marked, ['CR LF', 'LF']);
  assert.equal(await page.textContent('.difference-link'), 'Show source line 1');
  await page.click('.difference-link');
  assert.deepEqual((await currentHighlight(page)).map((range) => range.text), ['var x: integer;']);
  assert.match(await page.textContent('#record'), /concerns source line 1,/);
  assert.deepEqual(page.errors, []);
});

// The editor's highlight in hand, as drawn: its text and its box.
const currentHighlight = (page) =>
  page.evaluate(() => {
    const ranges = [...(CSS.highlights.get('editor-current') || [])];
    return ranges.map((range) => {
      const { top, bottom } = range.getBoundingClientRect();
      return { text: range.toString(), top, bottom };
    });
  });

test('a new comparison, even an accepted one, takes away the highlight of the one before', async () => {
  const page = await support.comparingPage(browser, source);
  const right = consoleOutput(source);
  await pasteOutput(page, right.replace('becomes', 'colon egl'));
  await page.click('.difference-link');
  assert.deepEqual((await currentHighlight(page)).map((range) => range.text), [':=']);
  const at = source.indexOf(':=');
  assert.match(await page.textContent('#record'), new RegExp(`concerns bytes ${at} to ${at + 1} `));
  await pasteOutput(page, right);
  assert.equal(await verdict(page), 'accepted');
  assert.deepEqual(await currentHighlight(page), []);
  assert.equal(await page.evaluate(() => CSS.highlights.has('current')), false);
  assert.doesNotMatch(await page.textContent('#record'), /difference/);
  assert.deepEqual(page.errors, []);
});

test('a paste of a source with bytes above 127: read as the listing shows them, and the page says to open the file', async () => {
  // E9 alone is no UTF-8: the editor shows it by its value, the listing as é.
  const latin = Buffer.from("program p;\r\nbegin s := '\xe9' end.\r\n", 'latin1');
  const page = await support.comparingPage(browser, latin);
  const right = consoleOutput(latin);
  // What a terminal shows of the listing, copied: é as a character.
  await pasteOutput(page, right.replace(/\r\n/g, '\n'));
  assert.equal(await verdict(page), 'accepted');
  assert.match(await page.textContent('#compare-verdict'), /each character as one byte/);
  assert.match(await page.textContent('#compare-result .note'), /open its output file/);
  // The same source's UTF-8 é pasted: still read as UTF-8 where that is closer.
  const utf8 = Buffer.from("program p;\r\nbegin s := '\xc3\xa9' end.\r\n", 'latin1');
  await support.openSource(page, utf8);
  await pasteOutput(page, consoleOutput(utf8).toString('utf8').replace(/\r\n/g, '\n'));
  assert.equal(await verdict(page), 'accepted');
  assert.deepEqual(page.errors, []);
});

// A source of `lines` lines, its last one holding `:=`.
const tall = (lines) =>
  Buffer.from(`${'program p;\r\n'.repeat(lines - 1)}begin x := 1 end.\r\n`, 'latin1');

test('phone: the highlight scrolled into the window, the explanation unwrapped, nothing cut off', async () => {
  const long = tall(90);
  const page = await support.comparingPage(browser, long, { viewport: { width: 390, height: 844 } });
  await pasteOutput(page, consoleOutput(long).replace('becomes', 'colon egl'));
  await page.click('.difference-link');
  await page.waitForTimeout(100);
  const [range] = await currentHighlight(page);
  assert.equal(range.text, ':=');
  const editor = await page.$eval('#editor .cm-scroller', (scroller) => {
    const { top, bottom } = scroller.getBoundingClientRect();
    return { top, bottom };
  });
  assert.ok(range.top >= 0 && range.bottom <= 844, `the highlight at ${range.top} to ${range.bottom}`);
  assert.ok(range.top >= editor.top && range.bottom <= editor.bottom, 'within the editor');
  const layout = await page.evaluate(() => {
    const result = document.getElementById('compare-result');
    const box = result.getBoundingClientRect();
    const explanation = result.querySelector('.explanation');
    const lines = explanation.textContent.split('\n').length;
    const table = result.querySelector('.compare-lines').getBoundingClientRect();
    return {
      page: document.documentElement.scrollWidth,
      result: [box.left, box.right],
      reach: result.scrollWidth + box.left,
      table: table.right,
      explanationHeight: explanation.getBoundingClientRect().height,
      lines,
    };
  });
  assert.ok(layout.page <= 390, `the page is ${layout.page} px wide`);
  assert.ok(layout.result[0] >= 0 && layout.result[1] <= 390);
  // What is wider than the window scrolls sideways within the result, to its end.
  assert.ok(layout.reach >= layout.table, `the table ends at ${layout.table}, the scroll at ${layout.reach}`);
  assert.equal(layout.explanationHeight, 16 * layout.lines, 'each line of the explanation unwrapped');
  assert.deepEqual(page.errors, []);
});

test('desktop with the panel open: the panes keep their height, the panel scrolls with the page', async () => {
  const long = tall(60);
  const page = await support.comparingPage(browser, long);
  await pasteOutput(page, consoleOutput(long).replace('becomes', 'colon egl'));
  const layout = await page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect();
    const panel = document.querySelector('.compare-panel');
    return {
      listing: box('#listing').height,
      editor: box('#editor').height,
      inner: panel.scrollHeight - panel.clientHeight,
      summary: box('#compare summary').bottom,
      open: box('#compare-open').top,
      pageHeight: document.documentElement.scrollHeight,
    };
  });
  assert.ok(layout.listing >= 300, `the listing is ${layout.listing} px high`);
  assert.equal(layout.editor, layout.listing);
  assert.equal(layout.inner, 0, 'the panel does not scroll inside itself');
  assert.ok(layout.open >= layout.summary, '"Open output file…" below the summary');
  // The link brings the editor's highlight into the window.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await page.click('.difference-link');
  await page.waitForTimeout(100);
  const [range] = await currentHighlight(page);
  assert.ok(range.top >= 0 && range.bottom <= 800, `the highlight at ${range.top}`);
  assert.deepEqual(page.errors, []);
});
