// The practice set end to end: downloaded from the page in headless Chromium, it holds the
// judge's own cases (those `pascals-judge --keep` writes for the same seed and count) and scripts;
// run with its sh script on a faithful scanner and on a faulty one, its folder and a zip of it
// opened on the page are judged as pascals-judge judges them; and its cmd script runs the
// Windows program under Wine's cmd, keeping every byte.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const support = require('./support');

const { root, runOnSource } = support;
const judgeProgram = path.resolve(process.env.PASCALS_JUDGE || path.join(root, 'build/symbols/pascals-judge'));
const windowsProgram = path.join(root, 'build/windows/pascals-scan.exe');
const wine = '/usr/lib/wine/wine64';

const seed = 5;
// Enough for the names family's every typed name: the 14th family, with four names in turn.
const count = 56;
const top = `pascals-practice-${seed}-${count}`;

let browser;
let work;
before(async () => {
  browser = await support.launchChromium();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'pascals-practice-'));
});
after(async () => {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

function run(command, args, options = {}) {
  const done = spawnSync(command, args, { encoding: 'latin1', maxBuffer: 1 << 28, ...options });
  if (done.error) throw done.error;
  assert.equal(done.status, 0, `${command} ${args.join(' ')}: ${done.stderr}`);
  return done.stdout;
}

// The practice set as the page downloads it, unpacked into a folder of its own: its path.
async function downloadedSet(into) {
  const page = await support.freshPage(browser, { acceptDownloads: true });
  await page.click('#practice summary');
  await page.fill('#practice-seed', String(seed));
  await page.fill('#practice-count', String(count));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#practice-download')]);
  assert.equal(download.suggestedFilename(), `${top}.zip`);
  const zip = path.join(work, `${into}.zip`);
  fs.copyFileSync(await download.path(), zip);
  fs.mkdirSync(path.join(work, into));
  run('unzip', ['-q', zip, '-d', path.join(work, into)]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
  return path.join(work, into, top);
}

// Every case of a set as its manifest lists it: {name, report, file, sourceTyped}.
const caseEntries = (set) => JSON.parse(fs.readFileSync(path.join(set, 'practice.json'), 'utf8')).cases;
// Every case folder of a set: its name as the judge names the case.
const caseNames = (set) => caseEntries(set).map(({ name }) => name);

// The source of case `name` of a set: in the file its typed name opens, or in typed.txt after the
// empty name's CR LF.
function sourceOf(set, name) {
  const { file, sourceTyped } = caseEntries(set).find((entry) => entry.name === name);
  const folder = path.join(set, 'cases', name);
  return sourceTyped ? fs.readFileSync(path.join(folder, 'typed.txt')).subarray(2) : fs.readFileSync(path.join(folder, file));
}

// Every file under `folder`, by its path there, folders ending in a slash.
const filesUnder = (folder) =>
  fs
    .readdirSync(folder, { recursive: true, withFileTypes: true })
    .map((entry) => path.relative(folder, path.join(entry.parentPath, entry.name)) + (entry.isDirectory() ? '/' : ''))
    .sort();

// A program of the student's, as a script of sh: the node build of the console program, its output
// through `filter` (a sed program) when given.
function studentProgram(name, filter) {
  const program = path.join(work, name);
  const scanner = `'${process.execPath}' --no-experimental-fetch '${support.program}'`;
  fs.writeFileSync(program, `#!/bin/sh\n${filter ? `${scanner} | sed '${filter}'` : `exec ${scanner}`}\n`);
  fs.chmodSync(program, 0o755);
  return program;
}

const judgedCount = () => Number(document.getElementById('practice-report').dataset.judged || 0);

// The set's outputs opened on the page (`how`: the folder input, or the zip input for a file):
// each case's row, the faults' sections and the last line.
async function judgedOnPage(input, how) {
  const page = await support.freshPage(browser);
  await page.click('#practice summary');
  await page.setInputFiles(how, input);
  return judgedReport(page);
}

// The zip `input` dropped on the practice panel.
async function droppedOnPage(input) {
  const page = await support.freshPage(browser);
  await page.click('#practice summary');
  const data = fs.readFileSync(input).toString('base64');
  await page.evaluate((base64) => {
    const transfer = new DataTransfer();
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    transfer.items.add(new File([bytes], 'outputs.zip', { type: 'application/zip' }));
    const panel = document.getElementById('practice');
    panel.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, data);
  return judgedReport(page);
}

async function judgedReport(page) {
  await page.waitForFunction(`(${judgedCount})() > 0`);
  const rows = await page.$$eval('.practice-cases tbody tr', (all) =>
    all.map((row) => [...row.cells].map((cell) => cell.textContent)),
  );
  const faults = await page.$$eval('#practice-report .fault', (all) =>
    all.map((section) => ({
      fault: section.dataset.fault,
      cases: Number(/in (\d+) cases?/.exec(section.querySelector('h2').textContent)[1]),
      smallest: /shows it: (\S+)/.exec(section.textContent)[1],
    })),
  );
  const total = await page.textContent('.practice-total');
  return { page, rows, faults, total };
}

test("the practice set holds the judge's own cases, the scripts and what each case types", async () => {
  const set = await downloadedSet('contents');
  const names = caseNames(set);
  assert.equal(names.length, count + 3);
  const readme = fs.readFileSync(path.join(set, 'README.txt'), 'latin1');
  const cmd = fs.readFileSync(path.join(set, 'run-cases.cmd'), 'latin1');
  assert.ok(readme.includes('\r\n') && !/[^\r]\n/.test(readme), 'README.txt ends its lines in CR LF');
  assert.ok(cmd.startsWith('@echo off\r\n') && !/[^\r]\n/.test(cmd), 'run-cases.cmd ends its lines in CR LF');
  assert.ok(!fs.readFileSync(path.join(set, 'run-cases.sh'), 'latin1').includes('\r'));

  // The judge writes the same sources for the same seed and count.
  const kept = path.join(work, 'kept');
  spawnSync(judgeProgram, ['--generate', String(count), '--seed', String(seed), '--keep', kept, '--sandbox', 'off', '--', 'true']);
  const generated = names.filter((name) => name.startsWith('generated/'));
  assert.equal(generated.length, count);
  const typedNames = new Set();
  for (const name of generated) {
    const folder = path.join(set, 'cases', name);
    const keptName = path.join(kept, name.split('/')[1]);
    const source = fs.readFileSync(`${keptName}.pas`);
    const typedName = fs.existsSync(`${keptName}.typed`) ? fs.readFileSync(`${keptName}.typed`, 'latin1') : 'source.pas';
    typedNames.add(typedName);
    // The file the program opens: the first 20 characters typed, each backslash a slash.
    const file = typedName.slice(0, 20).replaceAll('\\', '/');
    const typed = Buffer.concat([Buffer.from(`${typedName}\r\n`, 'latin1'), file ? Buffer.from('\r\n') : source]);
    assert.deepEqual(fs.readFileSync(path.join(folder, 'typed.txt')), typed, name);
    assert.deepEqual(sourceOf(set, name), source, name);
    const parts = file.split('/');
    const expected = file ? parts.map((_, k) => parts.slice(0, k + 1).join('/') + (k + 1 < parts.length ? '/' : '')) : [];
    assert.deepEqual(filesUnder(folder), [...expected, 'typed.txt'].sort(), name);
  }
  // Every kind of typed name is among them: the usual one, 20 characters, longer, with folders, empty.
  assert.deepEqual([...typedNames].sort(), ['', 'a_name_of_twenty.pas', 'a_name_of_twenty.pas and more', 'source.pas', 'sub\\dir\\source.pas']);
  const typed = (name) => fs.readFileSync(path.join(set, 'cases', name, 'typed.txt'), 'latin1');
  assert.equal(typed('error/missing-file'), 'missing.pas\r\n\r\n');
  assert.equal(typed('error/missing-folder'), 'nofolder/x.pas\r\n\r\n');
  assert.equal(typed('error/directory'), 'folder.pas\r\n\r\n');
  assert.ok(fs.statSync(path.join(set, 'cases/error/directory/folder.pas')).isDirectory());
  assert.deepEqual(filesUnder(path.join(set, 'cases/error/missing-file')), ['typed.txt']);
  assert.deepEqual(filesUnder(path.join(set, 'cases/error/missing-folder')), ['typed.txt']);
});

test('sh: a faithful scanner passes every case; a faulty one is judged as pascals-judge judges it', async () => {
  const set = await downloadedSet('sh');
  const names = caseNames(set);
  const faithful = studentProgram('faithful.sh');
  assert.match(run('sh', [path.join(set, 'run-cases.sh'), faithful]), new RegExp(`^${names.length} cases run`));
  for (const name of names.filter((n) => n.startsWith('generated/'))) {
    const folder = path.join(set, 'cases', name);
    const expected = runOnSource(sourceOf(set, name)).output;
    assert.deepEqual(fs.readFileSync(path.join(folder, 'output.txt')), expected, name);
    assert.equal(fs.readFileSync(path.join(folder, 'status.txt'), 'latin1'), '0\n');
  }
  const passing = await judgedOnPage(set, '#practice-folder');
  assert.equal(passing.total, `${names.length} passed, 0 failed`);
  assert.deepEqual(passing.rows.map(([name, verdict]) => [name, verdict]), names.map((name) => [name, 'accepted']));
  assert.deepEqual(passing.faults, []);
  assert.deepEqual(passing.page.errors, []);

  // `:=` written as two symbols; the exit status is sed's, 0, where the error cases end with 2,
  // 3 and 5.
  const faulty = studentProgram('faulty.sh', 's/becomes/colon egl/');
  run('sh', [path.join(set, 'run-cases.sh'), faulty]);
  const zip = path.join(work, 'outputs.zip');
  run('zip', ['-qr', zip, top], { cwd: path.dirname(set) }); // deflated, as zip tools make them
  const failing = await judgedOnPage(zip, '#practice-zip');
  // The same zip dropped on the panel: the same verdicts.
  const dropped = await droppedOnPage(zip);
  assert.deepEqual(dropped.rows, failing.rows);
  assert.deepEqual(dropped.page.errors, []);
  const report = path.join(work, 'judge.jsonl');
  spawnSync(judgeProgram, ['--generate', String(count), '--seed', String(seed), '--sandbox', 'off', '--json', report, '-j', '4', '--', faulty]);
  const judged = fs
    .readFileSync(report, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .filter((record) => 'verdict' in record);
  const verdictOf = new Map(failing.rows.map(([name, verdict]) => [name, verdict]));
  assert.ok(judged.length >= count);
  for (const { case: name, verdict } of judged) assert.equal(verdictOf.get(name), verdict, name);
  for (const name of names.filter((n) => n.startsWith('error/'))) assert.equal(verdictOf.get(name), 'wrong-status');
  const failed = failing.rows.filter(([, verdict]) => verdict !== 'accepted');
  assert.ok(failed.length > 0);
  assert.equal(failing.total, `${names.length - failed.length} passed, ${failed.length} failed`);
  // Each fault: in as many cases as name it, shown by the smallest source of those.
  assert.ok(failing.faults.length > 0);
  const size = (name) => sourceOf(set, name).length;
  for (const { fault, cases, smallest } of failing.faults) {
    const withIt = failing.rows.filter(([, , faults]) => faults.split(', ').includes(fault));
    assert.equal(cases, withIt.length, fault);
    assert.equal(size(smallest), Math.min(...withIt.map(([name]) => size(name))), fault);
  }
  // The smallest source opened on the page, its output compared there.
  const { page } = failing;
  const compared = () => document.getElementById('compare-result').dataset.compared;
  await page.click('.practice-open >> nth=0');
  await page.waitForFunction(compared);
  await page.waitForFunction(() => document.getElementById('compare-verdict').textContent.includes('output.txt'));
  assert.equal(await page.textContent('#compare-verdict strong'), 'wrong-answer');
  assert.match(await page.textContent('#source-name'), new RegExp(`${failing.faults[0].smallest.split('/')[1]}\\.pas`));
  assert.deepEqual(page.errors, []);
});

const wineReady = fs.existsSync(wine) && fs.existsSync(windowsProgram);

test("cmd: the script under Wine's cmd runs the Windows program on every case, byte for byte", { skip: !wineReady && `needs ${wine} and ${windowsProgram} (the windows preset's build)` }, async () => {
  const set = await downloadedSet('cmd');
  const names = caseNames(set);
  const prefix = path.join(work, 'wine');
  const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=', DISPLAY: '' };
  try {
    spawnSync(wine, ['wineboot', '-i'], { env, stdio: 'ignore' });
    fs.copyFileSync(windowsProgram, path.join(work, 'cmd', 'scanner.exe'));
    // The program by a path relative to the set's folder, with arguments it ignores.
    const said = run(wine, ['cmd', '/c', 'run-cases.cmd', '..\\scanner.exe', 'one', '"two words"'], { cwd: set, env });
    assert.match(said, new RegExp(`^${names.length} cases run`));
  } finally {
    spawnSync('/usr/lib/wine/wineserver', ['-k'], { env, stdio: 'ignore' });
  }
  for (const name of names) {
    const folder = path.join(set, 'cases', name);
    const status = fs.readFileSync(path.join(folder, 'status.txt'), 'latin1');
    if (name.startsWith('generated/')) {
      const expected = runOnSource(sourceOf(set, name)).output;
      assert.deepEqual(fs.readFileSync(path.join(folder, 'output.txt')), expected, name);
      assert.equal(status, '0\r\n', name);
    }
    assert.equal(fs.readFileSync(path.join(folder, 'error.txt')).length, 0, name);
  }
  const statuses = ['missing-file', 'missing-folder', 'directory'].map((name) =>
    fs.readFileSync(path.join(set, 'cases/error', name, 'status.txt'), 'latin1'),
  );
  assert.deepEqual(statuses, ['2\r\n', '3\r\n', '5\r\n']);
  const judged = await judgedOnPage(set, '#practice-folder');
  assert.equal(judged.total, `${names.length} passed, 0 failed`);
  assert.deepEqual(judged.page.errors, []);
});
