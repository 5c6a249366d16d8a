// The page audited by axe-core (the engine of the browsers' accessibility audits) at a desktop's
// and a phone's size, light and dark, with a source wider than the editor (so that the editor and
// the listing scroll sideways), a listing linked and a symbol in hand, then with the Symbols panel
// open, then with a comparison's difference shown: no violation of any rule.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const support = require('./support');

const axeSource = require('node:fs').readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let browser;
before(async () => {
  browser = await support.launchChromium();
});
after(() => browser.close());

// A practice set's folder of two cases run: the wide source's output right, and wrong.
function practiceFolder() {
  const fs = require('node:fs');
  const path = require('node:path');
  const top = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'pascals-access-'));
  const cases = ['generated/1-wide', 'generated/2-wide'].map((name) => ({ name, report: 0, file: 'source.pas' }));
  fs.writeFileSync(path.join(top, 'practice.json'), JSON.stringify({ seed: 1, count: 2, cases }));
  const right = support.runOnSource(wide).output;
  cases.forEach(({ name }, k) => {
    const folder = path.join(top, 'cases', name);
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'source.pas'), wide);
    fs.writeFileSync(path.join(folder, 'output.txt'), k ? right.toString('latin1').replace('becomes', 'colon egl') : right, 'latin1');
  });
  return top;
}

const wide = Buffer.from(`program p;\r\n(* ${'x'.repeat(300)} *)\r\nx := 1 $ '';\r\n`, 'latin1');

const sizes = [{ width: 1280, height: 800 }, { width: 390, height: 844 }];
for (const [viewport, colorScheme] of sizes.flatMap((size) => [[size, 'light'], [size, 'dark']])) {
  test(`no accessibility violations at ${viewport.width} x ${viewport.height}, ${colorScheme}`, async () => {
    const page = await support.freshPage(browser, { viewport, colorScheme });
    await support.openSource(page, wide);
    const sideways = await page.$eval('.cm-scroller', (scroller) => scroller.scrollWidth > scroller.clientWidth);
    assert.ok(sideways, 'the editor scrolls sideways');
    await page.hover('.sym >> nth=1');
    await page.addScriptTag({ content: axeSource });
    const violations = () =>
      page.evaluate(async () => {
        const result = await axe.run(document);
        return result.violations.map(({ id, impact, nodes }) => ({
          id,
          impact,
          targets: nodes.map((node) => node.target.join(' ')),
        }));
      });
    assert.deepEqual(await violations(), []);
    await page.click('#legend-toggle');
    assert.deepEqual(await violations(), [], 'with the Symbols panel open');
    await page.keyboard.press('Escape');
    await page.click('#compare summary');
    const compared = () => document.getElementById('compare-result').dataset.compared;
    await page.fill('#compare-text', 'not the output\n\x01\xe9');
    await page.waitForFunction(compared);
    if (await page.$('.difference-link')) await page.click('.difference-link');
    assert.deepEqual(await violations(), [], 'with a comparison shown');
    const right = support.runOnSource(wide).output.toString('latin1');
    await support.pasteOutput(page, right.replace('becomes', 'colon egl'));
    await page.click('.difference-link');
    assert.deepEqual(await violations(), [], 'with a difference of the wide source shown');
    await page.click('#practice summary');
    await page.setInputFiles('#practice-folder', practiceFolder());
    await page.waitForFunction(() => document.getElementById('practice-report').dataset.judged);
    assert.equal(await page.textContent('.practice-total'), '1 passed, 1 failed');
    assert.deepEqual(await violations(), [], 'with a practice set judged');
  });
}

test('dark: the page and the editor light on dark', async () => {
  const page = await support.freshPage(browser, { colorScheme: 'dark' });
  const colours = await page.evaluate(() => {
    const rgb = (text) => text.match(/\d+/g).slice(0, 3).map(Number);
    const of = (selector, property) => rgb(getComputedStyle(document.querySelector(selector))[property]);
    return { back: of('body', 'backgroundColor'), text: of('.cm-content', 'color'), listing: of('#output', 'color') };
  });
  const light = ([r, g, b]) => (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  assert.ok(light(colours.back) < 0.15, `background ${colours.back}`);
  assert.ok(light(colours.text) > 0.7, `the source's text ${colours.text}`);
  assert.ok(light(colours.listing) > 0.7, `the listing's text ${colours.listing}`);
});
