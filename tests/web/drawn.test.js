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
    assert.deepEqual(await drawnIn(page, '.cm-current'), [box]);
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
    assert.deepEqual(await drawnIn(page, '.cm-current'), [text.split('\r\n')[line][0]]);
    await page.keyboard.press('End');
    assert.match(await page.textContent('#record'), record);
    const expected = /mark/.test(String(record)) ? ['|'] : [];
    assert.deepEqual(await drawnIn(page, '.cm-current'), expected);
  });
}
