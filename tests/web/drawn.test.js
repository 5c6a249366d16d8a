// What the page draws, read from the DOM alone: the underlines and highlights in the editor, the
// panes' scroll positions and the record line, for the places where drawing and holding once
// went apart.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const support = require('./support');

let browser;
before(async () => {
  browser = await support.launchChromium();
});
after(() => browser.close());

const latin1 = (text) => Buffer.from(text, 'latin1');

const drawnIn = support.drawnIn;

// Characters the editor draws as boxes: a byte outside UTF-8, DEL, a byte order mark.
const boxed = [
  ['a byte outside UTF-8', 's := caf\xe9 ;', 'E9'],
  ['DEL', 'x \x7f y', '\u2421'],
  ['a byte order mark', '\xef\xbb\xbfprogram p;', 'BOM'],
];

for (const [what, text, box] of boxed) {
  test(`a mark on ${what} is underlined, and pointing at its caret highlights it`, async () => {
    const page = await support.freshPage(browser);
    await support.openSource(page, latin1(text));
    const underlined = await drawnIn(page, '.cm-lexical-error');
    assert.ok(underlined.length > 0 && underlined.every((drawn) => drawn === box), `${underlined}`);
    await page.hover('.mark');
    assert.deepEqual(await support.drawnCurrent(page), [box]);
    assert.deepEqual(page.errors, []);
  });
}

test('a byte order mark is named as one', async () => {
  const page = await support.freshPage(browser);
  await support.openSource(page, latin1('\xef\xbb\xbfx'));
  assert.match(await page.getAttribute('.cm-bom', 'title'), /^byte order mark/);
  assert.match(await page.textContent('#source-facts'), /a byte order mark/);
});

// The line number at the top of each pane, as drawn.
const topLines = (page) =>
  page.evaluate(() => {
    const lineAt = (element, x) => {
      const box = element.getBoundingClientRect();
      return document.elementFromPoint(box.left + x, box.top + 8);
    };
    const listed = lineAt(document.getElementById('listing'), 12)?.closest('[data-line]');
    const gutter = document.querySelector('.cm-lineNumbers').getBoundingClientRect();
    const top = document.querySelector('.cm-scroller').getBoundingClientRect().top;
    const number = document.elementFromPoint(gutter.left + 4, top + 8);
    return {
      listing: listed ? Number(listed.dataset.line) : null,
      editor: Number(number.closest('.cm-gutterElement').textContent),
      listingTop: document.getElementById('listing').scrollTop,
      editorTop: document.querySelector('.cm-scroller').scrollTop,
    };
  });

async function wheelOn(page, selector, delta) {
  const box = await page.$eval(selector, (element) => {
    const { left, top, width, height } = element.getBoundingClientRect();
    return { x: left + width / 2, y: top + height / 2 };
  });
  await page.mouse.move(box.x, box.y);
  await page.mouse.wheel(0, delta);
}

// Waits until neither pane has scrolled for a while.
async function settled(page) {
  let last = null;
  for (let same = 0; same < 4; ) {
    await page.waitForTimeout(100);
    const now = JSON.stringify(await topLines(page));
    same = now === last ? same + 1 : 0;
    last = now;
  }
  return JSON.parse(last);
}

test('the editor follows the listing after fast wheel flicks, and back to the top', async () => {
  const page = await support.freshPage(browser);
  const lines = Array.from({ length: 7000 }, (_, i) => `(* line ${i} *)`);
  await support.openSource(page, Buffer.from(lines.join('\r\n')));
  for (let i = 0; i < 4; ++i) await wheelOn(page, '#listing', 3392);
  const down = await settled(page);
  assert.ok(down.listing > 100, JSON.stringify(down));
  assert.ok(Math.abs(down.editor - down.listing) <= 1, JSON.stringify(down));
  await wheelOn(page, '#listing', -1e6);
  const up = await settled(page);
  assert.deepEqual([up.listingTop, up.editorTop], [0, 0], JSON.stringify(up));
  await wheelOn(page, '#editor', 5000);
  const again = await settled(page);
  assert.ok(Math.abs(again.editor - again.listing) <= 1, JSON.stringify(again));
  await wheelOn(page, '#editor', -1e6);
  assert.deepEqual([(await settled(page)).listingTop], [0]);
});

// The caret put at a line's end with the End key: a mark there is highlighted and described.
const lineEnds = [
  ['a number out of range', 'x := 1;\r\ny := 99999999999\r\nz', 1, /^mark 21/],
  ["''", "x := 1;\r\ns := ''\r\nz", 1, /^mark 38/],
  ['a line without a mark', 'x := 1;\r\ny := 2\r\n', 1, /^The line end \(byte 15\) makes no symbol/],
];

for (const [what, text, line, record] of lineEnds) {
  test(`the caret at a line end after ${what}: the highlight and the record follow`, async () => {
    const page = await support.freshPage(browser);
    await support.openSource(page, latin1(text));
    await page.click(`.cm-line >> nth=${line}`);
    await page.keyboard.press('Home');
    assert.match(await page.textContent('#record'), /^ident/);
    assert.deepEqual(await support.drawnCurrent(page), [text.split('\r\n')[line][0]]);
    await page.keyboard.press('End');
    assert.match(await page.textContent('#record'), record);
    const expected = /mark/.test(String(record)) ? ['|'] : [];
    assert.deepEqual(await support.drawnCurrent(page), expected);
  });
}

test('a mark on a literal highlights the literal too and says why the caret stands after it', async () => {
  const page = await support.freshPage(browser);
  await support.openSource(page, latin1("y := 99999999999;\r\ns := '';"));
  for (const [n, literal] of [[0, '99999999999'], [1, "''"]]) {
    await page.hover(`.mark >> nth=${n}`);
    assert.deepEqual(await support.drawnCurrent(page, ['literal']), [literal]);
    assert.match(await page.textContent('#record'), /the caret stands just after it/);
  }
});

test('a tab is as wide in the editor as in the listing', async () => {
  const page = await support.freshPage(browser);
  await support.openSource(page, latin1('program\tcr;\r\n\tx\t:= 1;'));
  const widths = await page.$$eval('.cm-content .cm-tab', (tabs) => {
    const character = document.createRange();
    character.setStart(tabs[0].closest('.cm-line').firstChild, 0);
    character.setEnd(tabs[0].closest('.cm-line').firstChild, 1); // the "p" of program
    const ch = character.getBoundingClientRect().width;
    return tabs.map((tab) => tab.getBoundingClientRect().width / ch);
  });
  // program<TAB>: 2 blanks; <TAB> at the line's start: 1; x<TAB>: 7.
  const listed = await page.$$eval('.listed', (all) => all.map((line) => line.textContent));
  assert.deepEqual(listed.slice(0, 2), ['    0  program  cr;', '    1   x       := 1;']);
  assert.deepEqual(widths.map(Math.round), [2, 1, 7]);
});

test('an edited source says so in its heading, the example list and the download', async () => {
  const page = await support.freshPage(browser);
  assert.equal(await page.textContent('#source-name'), 'primes.pas');
  await page.click('.cm-content');
  await page.keyboard.type('x');
  assert.equal(await page.textContent('#source-name'), 'primes.pas (edited)');
  assert.equal(await page.$eval('#examples', (list) => list.selectedOptions[0].text), 'primes.pas (edited)');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'primes-edited.listing');
  await page.selectOption('#examples', 'primes.pas');
  await page.waitForFunction(() => document.getElementById('source-name').textContent === 'primes.pas');
});

for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
  test(`the Symbols panel fits at ${viewport.width} px and closes on Escape and a click elsewhere`, async () => {
    const page = await support.freshPage(browser, { viewport });
    const open = () => page.$eval('#legend', (legend) => legend.open);
    await page.click('#legend-toggle');
    const right = await page.$eval('.legend-panel', (panel) => panel.getBoundingClientRect().right);
    assert.ok(right <= viewport.width, `${right} px`);
    await page.keyboard.press('Escape');
    assert.equal(await open(), false);
    await page.click('#legend-toggle');
    assert.equal(await open(), true);
    await page.click('#record');
    assert.equal(await open(), false);
  });
}
