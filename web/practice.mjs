// The practice set: the judge's own cases (its error cases and its generated ones, of a seed and a
// count) downloaded as one zip, with scripts for cmd and sh that run a student's program on each
// case and keep what it writes byte for byte; that folder, or a zip of it, dropped or opened here
// is judged, every case, as the judge judges the verdicts the page can know.
import { bytesToLatin1 } from './encodings.mjs';
import { practiceFiles } from './practice_files.mjs';
import { $ } from './state.mjs';
import { judgingAddress } from './program.mjs';
import { plural } from './ranges.mjs';
import { differenceItem, element } from './differences.mjs';
import { compareWith } from './compare.mjs';
import { openSourceBytes } from './address.mjs';
import { unzip, zipStored } from './zip.mjs';

const panel = $('practice');
const statusLine = $('practice-status');
const report = $('practice-report');
const manifestName = 'practice.json';
const ascii = new TextEncoder();

// One message to a judging worker of its own; resolves to its answer.
async function askJudging(message, transfer = []) {
  const worker = new Worker(await judgingAddress());
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      worker.terminate();
      if (data.failure !== undefined) reject(new Error(data.failure));
      else resolve(data);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message));
    };
    worker.postMessage({ files: [], ...message }, transfer);
  });
}

function wholeNumber(id, low, high) {
  const field = $(id);
  const value = Number(field.value);
  if (!Number.isSafeInteger(value) || value < low || value > high) {
    throw new Error(`${field.labels[0].textContent.trim()} is a whole number from ${low} to ${high}`);
  }
  return value;
}

// What a run leaves in a case's folder beside what the case holds.
const keptFiles = ['typed.txt', 'output.txt', 'error.txt', 'status.txt'];

// The files of the practice set of `seed` and `count` under the folder `top`. Each case's folder
// holds what the judge puts in it: the source in the file its typed name opens (folders made on the
// way), a folder of that name, or nothing; and typed.txt, every byte typed on standard input.
export function practiceSet(cases, seed, count, top) {
  const crlf = (text) => ascii.encode(text.replace(/\n/g, '\r\n'));
  // Each case names the file its source is in, or says it follows the empty name in typed.txt.
  const listed = cases.map(({ name, report: r, setup, file }) => {
    const entry = { name, report: r, file: setup === 0 ? file : '' };
    return setup === 0 && !file ? { ...entry, sourceTyped: true } : entry;
  });
  const manifest = { seed, count, cases: listed };
  const files = [
    { name: `${top}/` },
    { name: `${top}/README.txt`, bytes: crlf(practiceFiles['README.txt']) },
    { name: `${top}/run-cases.cmd`, bytes: crlf(practiceFiles['run-cases.cmd']) },
    { name: `${top}/run-cases.sh`, bytes: ascii.encode(practiceFiles['run-cases.sh']) },
    { name: `${top}/${manifestName}`, bytes: ascii.encode(`${JSON.stringify(manifest, null, 1)}\n`) },
  ];
  for (const c of cases) {
    const folder = `${top}/cases/${c.name}/`;
    // Compared as Windows compares names: without regard to case.
    if (keptFiles.includes(c.file.split('/')[0].toLowerCase())) {
      throw new Error(`case ${c.name}: its typed name opens ${c.file}, where the scripts keep what a run leaves`);
    }
    files.push({ name: folder });
    files.push({ name: `${folder}typed.txt`, bytes: c.input });
    if (c.setup === 0 && c.file) {
      const parts = c.file.split('/');
      for (let k = 1; k < parts.length; ++k) files.push({ name: `${folder}${parts.slice(0, k).join('/')}/` });
      files.push({ name: `${folder}${c.file}`, bytes: c.source });
    }
    if (c.setup === 3) files.push({ name: `${folder}${c.file}/` });
  }
  return files;
}

async function downloadSet() {
  try {
    const seed = wholeNumber('practice-seed', 0, Number.MAX_SAFE_INTEGER);
    const count = wholeNumber('practice-count', 1, 2000);
    statusLine.textContent = 'Making the cases…';
    const { cases } = await askJudging({ cases: { count, seed } });
    const top = `pascals-practice-${seed}-${count}`;
    const zip = zipStored(practiceSet(cases, seed, count, top));
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
    link.download = `${top}.zip`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
    statusLine.textContent = `${top}.zip: ${plural(cases.length, 'case', 'cases')}, ${zip.length} bytes.`;
  } catch (error) {
    statusLine.textContent = `The practice set could not be made: ${error.message}`;
  }
}

// The files of a folder dropped, by their paths in it.
async function entryFiles(entry, into) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    into.push({ path: entry.fullPath.replace(/^\//, ''), file });
    return;
  }
  const reader = entry.createReader();
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return;
    for (const child of batch) await entryFiles(child, into);
  }
}

// Files ({path, file}) as {path, bytes}, each zip archive among them as the files it holds.
async function filesRead(found) {
  const files = [];
  for (const { path, file } of found) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.zip$/i.test(path)) {
      for (const inner of await unzip(bytes)) files.push({ path: inner.name, bytes: inner.bytes });
    } else {
      files.push({ path, bytes });
    }
  }
  return files;
}

const text = (bytes) => (bytes ? bytesToLatin1(bytes) : '');

// Each case of the practice set among `files` with what its run left: its output, standard error
// and exit status, or null where it was not run.
function casesFound(files) {
  const byPath = new Map(files.map(({ path, bytes }) => [path, bytes]));
  const manifestPath = files.map(({ path }) => path).find((path) => path.split('/').pop() === manifestName);
  if (!manifestPath) {
    throw new Error(`there is no ${manifestName}: open the practice set's folder, or a zip of it`);
  }
  const root = manifestPath.slice(0, -manifestName.length);
  const manifest = JSON.parse(text(byPath.get(manifestPath)));
  return manifest.cases.map(({ name, report: number, file, sourceTyped }) => {
    const at = (kept) => byPath.get(`${root}cases/${name}/${kept}`);
    const status = at('status.txt');
    // A source typed follows the empty name's CR LF.
    const source = sourceTyped ? at('typed.txt')?.subarray(2) : file && at(file);
    return {
      name,
      report: number,
      source: source || new Uint8Array(0),
      output: at('output.txt') || null,
      error: text(at('error.txt')),
      status: status ? Number.parseInt(text(status).trim(), 10) : null,
    };
  });
}

// A case's verdict and faults from its comparison `answer` (none for a case not run): the page
// has the outputs and statuses the script kept, not the program's times nor its wait for Enter.
function judged(c, answer, rules) {
  if (!answer) return { ...c, verdict: 'not run', faults: [] };
  const faults = answer.faults.map((group) => ({ ...group }));
  if (c.error) {
    const [first] = c.error.split(/\r?\n/);
    const rule = rules.find((known) => known.fault === 'standard-error')?.rule || '';
    faults.push({ fault: 'standard-error', rule, count: 1, differences: [], first });
  }
  const expected = c.report || 0;
  let verdict = 'accepted';
  if (faults.length) verdict = 'wrong-answer';
  else if (c.status !== null && c.status !== expected) verdict = 'wrong-status';
  return { ...c, verdict, faults };
}

// The faults of all the cases, the most widespread first: each with its rule, the cases it is in,
// and the case of the smallest source that shows it.
function faultSummary(cases) {
  const faults = new Map();
  for (const c of cases) {
    for (const group of c.faults) {
      let fault = faults.get(group.fault);
      if (!fault) {
        fault = { fault: group.fault, rule: group.rule, cases: 0, smallest: null };
        faults.set(group.fault, fault);
      }
      ++fault.cases;
      if (!fault.smallest || c.source.length < fault.smallest.case.source.length) {
        fault.smallest = { case: c, group };
      }
    }
  }
  return [...faults.values()].sort((a, b) => b.cases - a.cases);
}

function caseButton(c) {
  const button = element('button', 'practice-open', `Open ${c.name} here`);
  button.type = 'button';
  button.addEventListener('click', () => {
    const name = `${c.name.split('/').pop()}.pas`;
    openSourceBytes(c.source, name);
    if (c.output) compareWith(c.output, `${c.name}/output.txt`);
    $('compare').scrollIntoView({ block: 'start' });
  });
  return button;
}

function faultSection({ fault, rule, cases, smallest }) {
  const { case: c, group } = smallest;
  const parts = [
    element('h2', '', element('code', '', fault), ` in ${plural(cases, 'case', 'cases')}`),
    element('p', 'rule', rule),
  ];
  const where = c.report ? `${c.name}, an error case` : `${c.name} (${plural(c.source.length, 'byte', 'bytes')})`;
  parts.push(element('p', '', `The smallest source that shows it: ${where}.`));
  if (c.source.length) {
    const shown = element('pre', 'practice-source', text(c.source));
    shown.tabIndex = 0; // it scrolls: the keys reach it
    parts.push(shown);
  }
  if (group.first !== undefined) parts.push(element('p', '', `Its first line on standard error: ${group.first}`));
  const [first] = group.differences;
  if (first) parts.push(element('ol', 'differences', differenceItem(first, null)));
  if (!c.report) parts.push(caseButton(c));
  const section = element('section', 'fault', ...parts);
  section.dataset.fault = fault;
  return section;
}

function caseRows(cases) {
  const table = element('table', 'practice-cases');
  const head = table.createTHead().insertRow();
  for (const name of ['case', 'verdict', 'faults']) head.append(element('th', '', name));
  const body = table.createTBody();
  for (const c of cases) {
    const row = body.insertRow();
    row.dataset.verdict = c.verdict;
    row.insertCell().textContent = c.name;
    row.insertCell().textContent = c.verdict;
    row.insertCell().textContent = c.faults.map((group) => group.fault).join(', ');
  }
  return table;
}

async function judgeFiles(found) {
  try {
    statusLine.textContent = 'Reading the outputs…';
    report.replaceChildren();
    const cases = casesFound(await filesRead(found));
    const run = cases.filter((c) => c.output);
    statusLine.textContent = `Judging ${plural(run.length, 'output', 'outputs')}…`;
    const judge = run.map((c) => ({ source: c.source, received: c.output, report: c.report || 0 }));
    const { answers, rules } = await askJudging({ judge });
    const answerOf = new Map(run.map((c, k) => [c, answers[k]]));
    const verdicts = cases.map((c) => judged(c, answerOf.get(c), rules));
    const passed = verdicts.filter((c) => c.verdict === 'accepted').length;
    const unrun = cases.length - run.length;
    const faults = faultSummary(verdicts);
    const names = faults.map(({ fault, cases: n }) => `${fault} (${n})`).join(', ');
    report.replaceChildren(
      element('p', 'faults', faults.length ? `Faults: ${names}.` : 'No fault found.'),
      ...faults.map(faultSection),
      caseRows(verdicts),
      element('p', 'practice-total', `${passed} passed, ${cases.length - passed} failed`),
    );
    const notRun = unrun ? ` (${plural(unrun, 'case', 'cases')} not run: no output.txt)` : '';
    statusLine.textContent = `${plural(cases.length, 'case', 'cases')} judged: ${passed} passed, ${cases.length - passed} failed${notRun}.`;
    report.dataset.judged = String(Number(report.dataset.judged || 0) + 1);
  } catch (error) {
    statusLine.textContent = `The outputs could not be judged: ${error.message}`;
    report.dataset.judged = String(Number(report.dataset.judged || 0) + 1);
  }
}

export function connectPractice() {
  panel.addEventListener('toggle', () => {
    if (panel.open) judgingAddress().catch(() => {});
  });
  $('practice-download').addEventListener('click', downloadSet);
  for (const id of ['practice-folder', 'practice-zip']) {
    $(`${id}-open`).addEventListener('click', () => $(id).click());
    $(id).addEventListener('change', (event) => {
      const found = [...event.target.files].map((file) => ({ path: file.webkitRelativePath || file.name, file }));
      event.target.value = '';
      if (found.length) judgeFiles(found);
    });
  }
  // A folder or a zip dropped on the panel is judged, not opened as a source.
  panel.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.stopPropagation();
  });
  panel.addEventListener('drop', async (event) => {
    event.preventDefault();
    event.stopPropagation();
    document.body.classList.remove('dropping');
    // A folder comes as an entry to walk; a file may come without one.
    const items = [...event.dataTransfer.items].map((item) => [item.webkitGetAsEntry(), item.getAsFile()]);
    const found = [];
    for (const [entry, file] of items) {
      if (entry) await entryFiles(entry, found);
      else if (file) found.push({ path: file.name, file });
    }
    if (found.length) judgeFiles(found);
  });
}
