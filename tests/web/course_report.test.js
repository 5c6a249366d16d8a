// The class's HTML report in headless Chromium, as a teacher opens it: from reports kept apart
// and merged by the native judge (tests/web/run builds it in build/symbols), opened offline from
// its file, asking for nothing else; the chart's bars, the heat map's submissions and faults,
// each fault's rule and smallest source, and every link to a submission's section. Its size and
// load time are printed; COURSE_SCREENSHOT=FILE keeps a screenshot of it.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { root, launchChromium } = require('./support.js');

const judge = path.resolve(
  process.env.PASCALS_JUDGE || path.join(root, 'build/symbols/pascals-judge'),
);

// A kept report: the course's record, a fault record for some, then the cases.
function report(name, built, failures) {
  const groups = [
    { group: 'shown', points: 10, visibility: 'visible', scoring: 'proportional',
      cases: ['v/a.pas', 'v/b.pas', 'v/c.pas', 'v/d.pas'] },
    { group: 'secret', points: 10, visibility: 'hidden', scoring: 'all-or-nothing',
      cases: ['h/a.pas'] },
  ];
  const lines = [JSON.stringify({ submission: name, course: 'Lab <1>', key: name, built,
    language: 'C', build_output: built ? '' : 'scanner.c:1: error: expected ")"', groups })];
  if (!built) return lines.join('\n') + '\n';
  const names = [...groups[0].cases, ...groups[1].cases];
  const faults = new Map();
  names.forEach((c, i) => {
    const fault = failures[i];
    if (fault) faults.set(fault, (faults.get(fault) || 0) + 1);
  });
  for (const [fault, cases] of faults) {
    lines.push(JSON.stringify({ fault, rule: `The rule that ${fault} breaks.`, cases,
      case: 'v/a.pas', output_line: 6, expected: '    1   x', received: '    1 x',
      explanation: `${fault} explained`, shrunk: `${'x'.repeat(cases)}\t;` }));
  }
  names.forEach((c, i) => {
    const fault = failures[i];
    lines.push(JSON.stringify({ case: c, verdict: fault ? 'wrong-answer' : 'accepted',
      faults: fault ? [fault] : [], explanation: fault ? `${fault} in ${c}` : '' }));
  });
  return lines.join('\n') + '\n';
}

test('the class report opens offline and shows the class', async (t) => {
  assert.ok(fs.existsSync(judge), `no judge at ${judge}: build it or name it in PASCALS_JUDGE`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pascals-course-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const reports = {
    ann: report('ann', true, []),
    bob: report('bob', true, ['tab-stop', 'tab-stop', 'tab-stop', null, 'line-end']),
    cy: report('cy', true, ['tab-stop', null, null, null, null]),
    '<dee>': report('<dee>', false, []),
  };
  const files = Object.entries(reports).map(([name, text], i) => {
    const file = path.join(dir, `${i}.jsonl`);
    fs.writeFileSync(file, text);
    return file;
  });
  const html = path.join(dir, 'class.html');
  const merged = spawnSync(judge, ['course', 'merge', '--csv', path.join(dir, 'class.csv'),
    '--html', html, ...files], { encoding: 'utf8' });
  assert.strictEqual(merged.status, 0, merged.stderr);

  const browser = await launchChromium();
  t.after(() => browser.close());
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  const asked = [];
  page.on('request', (request) => asked.push(request.url()));
  const started = Date.now();
  await page.goto(`file://${html}`, { waitUntil: 'load' });
  const loaded = Date.now() - started;
  assert.deepStrictEqual(asked, [`file://${html}`]);
  console.log(`class.html: ${fs.statSync(html).size} bytes, loaded in ${loaded} ms`);

  assert.strictEqual(await page.title(), 'Lab <1>: the class');
  // Ten bands; the four submissions (0, 2.5, 17.5 and 20 points of 20) fall in four of them.
  assert.strictEqual(await page.locator('svg rect').count(), 10);
  const heights = await page.locator('svg rect').evaluateAll((bars) =>
    bars.map((bar) => Number(bar.getAttribute('height'))));
  assert.strictEqual(heights.filter((h) => h > 0).length, 4);
  // The heat map: a row a submission in name order, a column a fault, most widespread first.
  const rows = await page.locator('table.heat tr td:first-child').allTextContents();
  assert.deepStrictEqual(rows, ['<dee>', 'ann', 'bob', 'cy']);
  const columns = await page.locator('table.heat th.f').allTextContents();
  assert.deepStrictEqual(columns, ['tab-stop (2)', 'line-end (1)']);
  const bob = await page.locator('table.heat tr:nth-child(4) td').allTextContents();
  assert.deepStrictEqual(bob, ['bob', '2.5', '3', '1']);
  const shade = await page.locator('table.heat tr:nth-child(4) td:nth-child(3)')
    .evaluate((cell) => getComputedStyle(cell).backgroundColor);
  assert.notStrictEqual(shade, 'rgba(0, 0, 0, 0)');
  // Each fault with its rule and its smallest source, the shortest the class gave.
  const tab = page.locator('section.fault', { hasText: 'tab-stop' });
  assert.match(await tab.textContent(), /The rule that tab-stop breaks\./);
  assert.match(await tab.textContent(), /Smallest source:\s*"x\\x09;"/);
  // Every link lands on a section of its submission.
  const targets = await page.locator('a[href^="#"]').evaluateAll((links) =>
    links.map((a) => {
      const section = document.getElementById(a.getAttribute('href').slice(1));
      return section && section.querySelector('h3').textContent === a.textContent;
    }));
  assert.ok(targets.length >= 4 && targets.every(Boolean), JSON.stringify(targets));
  const dee = page.locator('section.sub', { hasText: '<dee>' });
  assert.match(await dee.textContent(), /not built/);
  assert.match(await dee.textContent(), /expected "\)"/);
  if (process.env.COURSE_SCREENSHOT) {
    await page.screenshot({ path: process.env.COURSE_SCREENSHOT, fullPage: true });
  }
});
