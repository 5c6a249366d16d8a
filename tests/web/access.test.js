// The page audited by axe-core (the engine of the browsers' accessibility audits) at a desktop's
// and a phone's size, with a listing linked and a symbol in hand, then with the Symbols panel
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

for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
  test(`no accessibility violations at ${viewport.width} x ${viewport.height}`, async () => {
    const page = await support.freshPage(browser, { viewport });
    await support.openSource(page, Buffer.from("program p;\r\nx := 1 $ '';\r\n", 'latin1'));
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
  });
}
