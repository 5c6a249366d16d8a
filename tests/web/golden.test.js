// The end-to-end cases and the examples, run with the WebAssembly build of the program under node
// as the console program's own end-to-end tests run it: standard input from the case's `input`,
// standard output to a file, every byte and the exit status compared.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, runProgram } = require('./support');

const casesDir = path.join(root, 'tests/e2e/cases');
const examplesDir = path.join(root, 'examples');

function runInCopy(caseDir) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pascals-web-'));
  try {
    fs.cpSync(caseDir, work, { recursive: true });
    return runProgram(work, fs.readFileSync(path.join(work, 'input')));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// A run-time error report for `number`: the failed place twice, at most 257 calls in all.
function isErrorReport(text, number) {
  const report = new RegExp(
    `^Runtime error ${number} at 0x([0-9A-F]{8})\r\n  0x\\1\r\n(  0x[0-9A-F]{8}\r\n){1,257}\r\n$`,
  );
  return report.test(text);
}

for (const name of fs.readdirSync(casesDir).sort()) {
  test(`case ${name}`, () => {
    const caseDir = path.join(casesDir, name);
    const expected = fs.readFileSync(path.join(caseDir, 'expected'));
    const statusFile = path.join(caseDir, 'status');
    const status = fs.existsSync(statusFile) ? Number(fs.readFileSync(statusFile, 'latin1')) : 0;
    const result = runInCopy(caseDir);
    assert.equal(result.status, status);
    if (status === 0) {
      assert.deepEqual(result.output, expected);
    } else {
      assert.deepEqual(result.output.subarray(0, expected.length), expected);
      const report = result.output.subarray(expected.length).toString('latin1');
      assert.ok(isErrorReport(report, status), report);
    }
  });
}

for (const source of fs.readdirSync(examplesDir).filter((file) => file.endsWith('.pas'))) {
  test(`example ${source}`, () => {
    const result = runProgram(examplesDir, Buffer.from(`${source}\r\n\r\n`));
    assert.equal(result.status, 0);
    const listing = source.replace(/\.pas$/, '.listing');
    assert.deepEqual(result.output, fs.readFileSync(path.join(examplesDir, listing)));
  });
}
