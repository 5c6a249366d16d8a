#!/usr/bin/env node
// The page's budget, measured in headless Chromium: the size of its files; its load from disk; a
// generated source of MEGABYTES (default 1) opened, until its first lines are painted, its whole
// listing is on the page and its names are linked to their records, with the longest stretch in
// which the page did not answer; and on a source of 100 KB, how long a highlight takes to follow
// the pointer over the source and onto the listing's names and carets; and the output for that
// source, with a fault on every names line, opened in "Compare with your output": until it is
// judged and drawn, and the longest the page did not answer meanwhile. Usage, after
// bash tests/web/run:
//   cmake --build build/symbols --target make_source && node bench/web-listing.js [MEGABYTES]
// On a loaded machine: `--busy` runs a busy loop beside it, on the cores it is given, e.g.
//   taskset -c 0,1 node bench/web-listing.js 1 --busy
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const support = require('../tests/web/support');

const options = process.argv.slice(2);
const busy = options.includes('--busy');
const megabytes = Number(options.find((option) => !option.startsWith('--')) || 1);
const rounds = 5;
const makeSource = path.join(support.root, 'build/symbols/bench/make_source');

// Notes in the page from its first script on: listings done, first chunks painted, names linked,
// and the gaps over 20 ms between timer ticks 5 ms apart.
function watch() {
  const notes = { done: [], painted: [], linked: [], gaps: [] };
  window.benchNotes = notes;
  new MutationObserver((records) => {
    const now = performance.now();
    for (const record of records) {
      if (record.type === 'attributes') {
        notes[record.attributeName === 'data-linked' ? 'linked' : 'done'].push(now);
      }
      for (const node of record.addedNodes) {
        if (node.className === 'chunk' && node === node.parentNode.firstChild) {
          requestAnimationFrame(() => notes.painted.push(performance.now()));
        }
      }
    }
  }).observe(document, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['data-rendered', 'data-linked'],
  });
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    if (now - last > 20) notes.gaps.push({ end: now, length: now - last });
    last = now;
  }, 5);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(watch);
  await page.goto(support.pageAddress);
  await page.waitForFunction(() => benchNotes.done.length > 0 && benchNotes.painted.length > 0);
  return { context, page };
}

// Opens `source` as a file and waits for its names to be linked.
async function openSource(page, source) {
  await page.evaluate((data) => {
    window.benchSource = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  }, source.toString('base64'));
  await page.waitForTimeout(200);
  return page.evaluate(async () => {
    const notes = window.benchNotes;
    const before = { done: notes.done.length, painted: notes.painted.length, linked: notes.linked.length };
    const transfer = new DataTransfer();
    transfer.items.add(new File([window.benchSource], 'large.pas'));
    const input = document.getElementById('file');
    input.files = transfer.files;
    notes.gaps = [];
    const start = performance.now();
    input.dispatchEvent(new Event('change'));
    const waiting = () => notes.linked.length === before.linked || notes.done.length === before.done;
    while (waiting()) await new Promise((r) => setTimeout(r, 20));
    await new Promise((r) => setTimeout(r, 200)); // the stalls just after count too
    return {
      painted: notes.painted[before.painted] - start,
      listed: notes.done[before.done] - start,
      linked: notes.linked[before.linked] - start,
      longestGap: Math.max(0, ...notes.gaps.map((gap) => gap.length)),
      gaps: notes.gaps.filter((gap) => gap.length > 60).map((gap) => `${gap.length.toFixed(0)} ms ending at ${(gap.end - start).toFixed(0)}`),
      status: document.getElementById('status').textContent,
    };
  });
}

// Moves the pointer over `count` characters of the editor; for each move, the time from the event
// until its handlers are done, and until the next frame begins.
async function pointerLatency(page, count) {
  await page.evaluate(() => {
    window.benchMoves = [];
    window.addEventListener('mousemove', (event) => {
      const handled = performance.now() - event.timeStamp;
      requestAnimationFrame((frame) => benchMoves.push({ handled, frame: frame - event.timeStamp }));
    });
  });
  const box = await page.$eval('.cm-content', (element) => {
    const { left, top } = element.getBoundingClientRect();
    return { left, top };
  });
  for (let i = 0; i < count; ++i) {
    await page.mouse.move(box.left + 8 + (i % 60) * 7.8, box.top + 10 + Math.floor(i / 60) * 18 * 3);
    await page.waitForTimeout(20);
  }
  return page.evaluate(() => benchMoves);
}

// Moves the pointer onto `count` names and carets spread over the whole listing, each scrolled
// into view first; for each, the time from the event until the page's handlers are done, and
// until the frame that shows the highlight has been painted (a task posted from that frame runs
// once it is).
async function listingLatency(page, count) {
  const total = await page.evaluate(() => {
    window.benchHovers = [];
    let begun = 0; // when the page began to handle the event: before its own handlers
    document.addEventListener('mouseover', () => (begun = performance.now()), { capture: true });
    document.getElementById('listing').addEventListener('mouseover', (event) => {
      if (!event.target.closest('.sym, .mark')) return;
      const now = performance.now();
      const queued = begun - event.timeStamp;
      const handled = now - begun;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () =>
          benchHovers.push({ queued, handled, painted: performance.now() - begun });
        channel.port2.postMessage(0);
      });
    });
    return document.querySelectorAll('#output .sym, #output .mark').length;
  });
  for (let k = 0; k < count; ++k) {
    await page.mouse.move(1, 1); // off the listing while it scrolls
    const box = await page.evaluate((index) => {
      const item = document.querySelectorAll('#output .sym, #output .mark')[index];
      item.scrollIntoView({ block: 'center', inline: 'center' });
      const { left, top, width, height } = item.getBoundingClientRect();
      return { x: left + width / 2, y: top + height / 2 };
    }, Math.floor((k * total) / count));
    await page.waitForTimeout(30);
    await page.mouse.move(box.x, box.y);
    await page.waitForTimeout(30);
  }
  return page.evaluate(() => benchHovers);
}

// Opens `output` (bytes) as the output to compare with the listing shown, or with `pasted` puts
// it in the text area as text (one character a byte) as a paste does; the time until it is judged
// and drawn (for a paste, after the pause the page waits for the typing to stop), and the longest
// the page did not answer meanwhile.
async function compareOutput(page, output, pasted = false) {
  await page.click('#compare summary');
  await page.evaluate((data) => {
    window.benchOutput = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  }, output.toString('base64'));
  await page.waitForTimeout(200);
  return page.evaluate(async (pasted) => {
    const notes = window.benchNotes;
    const result = document.getElementById('compare-result');
    const before = result.dataset.compared;
    const pause = pasted ? 300 : 0; // the page's wait for a pause in the typing
    let input;
    if (pasted) {
      input = document.getElementById('compare-text');
      const text = [];
      for (let at = 0; at < window.benchOutput.length; at += 8192) {
        text.push(String.fromCharCode.apply(null, window.benchOutput.subarray(at, at + 8192)));
      }
      input.value = text.join('');
    } else {
      const transfer = new DataTransfer();
      transfer.items.add(new File([window.benchOutput], 'large.listing'));
      input = document.getElementById('compare-file');
      input.files = transfer.files;
    }
    await new Promise((r) => setTimeout(r, 100));
    notes.gaps = [];
    const start = performance.now();
    input.dispatchEvent(new Event(pasted ? 'input' : 'change'));
    while (result.dataset.compared === before) await new Promise((r) => setTimeout(r, 5));
    const judged = performance.now() - start - pause;
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r)));
    const drawn = performance.now() - start;
    await new Promise((r) => setTimeout(r, 500)); // the slices drawn after count too
    return {
      judged,
      drawn: drawn - pause,
      longestGap: Math.max(0, ...notes.gaps.map((gap) => gap.length)),
      differences: result.querySelectorAll('.difference').length,
      verdict: document.getElementById('compare-verdict').textContent,
    };
  }, pasted);
}

async function main() {
  const loop = busy ? require('node:child_process').spawn(process.execPath, ['-e', 'for (;;);']) : null;
  try {
    await measure();
  } finally {
    if (loop) loop.kill();
  }
}

async function measure() {
  if (!fs.existsSync(makeSource)) throw new Error(`${makeSource} is not built`);
  const generate = (mb) => spawnSync(makeSource, [String(mb)], { maxBuffer: 1 << 30 }).stdout;
  // What the page loads to show its first listing, and what it loads when first asked for.
  const later = ['judging.js'];
  const files = fs.readdirSync(support.site);
  const sizes = files.map((file) => [file, fs.statSync(path.join(support.site, file)).size]);
  for (const [what, part] of [
    ['to show its first listing', sizes.filter(([file]) => !later.includes(file))],
    ['when first asked for', sizes.filter(([file]) => later.includes(file))],
  ]) {
    const total = part.reduce((sum, [, size]) => sum + size, 0);
    console.log(`the page's files ${what}: ${total} bytes (${(total / 1024).toFixed(1)} KiB)`);
    console.log(`  ${part.map(([file, size]) => `${file} ${size}`).join(', ')}`);
  }

  const browser = await support.launchChromium();
  try {
    const loads = [];
    for (let i = 0; i < rounds; ++i) {
      const { context, page } = await openPage(browser);
      loads.push(
        await page.evaluate(() => ({
          load: performance.getEntriesByType('navigation')[0].loadEventEnd,
          painted: benchNotes.painted[0],
        })),
      );
      await context.close();
    }
    const load = (key) => ms(median(loads.map((times) => times[key])));
    console.log(`load from disk, median of ${rounds}: load event ${load('load')}; first listing painted ${load('painted')}`);

    const source = generate(megabytes);
    const runs = [];
    for (let i = 0; i < rounds; ++i) {
      const { context, page } = await openPage(browser);
      runs.push(await openSource(page, source));
      await context.close();
    }
    const run = (key) => ms(median(runs.map((times) => times[key])));
    console.log(`a source of ${source.length} bytes (${runs[0].status}), median of ${rounds}:`);
    console.log(`  first lines painted ${run('painted')}; whole listing ${run('listed')}; names linked ${run('linked')}`);
    console.log(`  the longest the page did not answer: ${run('longestGap')} (the worst run ${ms(Math.max(...runs.map((r) => r.longestGap)))})`);
    if (process.env.BENCH_GAPS) for (const r of runs) console.log(`    over 60 ms: ${r.gaps.join('; ')}`);

    // Every names line's last name dropped: a difference on every other output line.
    const right = support.runOnSource(source).output.toString('latin1');
    const faulty = Buffer.from(right.replace(/ semicolon \r\n/g, ' \r\n'), 'latin1');
    for (const pasted of [false, true]) {
      const compares = [];
      for (let i = 0; i < rounds; ++i) {
        const { context, page } = await openPage(browser);
        await openSource(page, source);
        compares.push(await compareOutput(page, faulty, pasted));
        await context.close();
      }
      const compared = (key) => ms(median(compares.map((times) => times[key])));
      const how = pasted ? 'pasted' : 'opened as a file';
      console.log(`its output, ${faulty.length} bytes with a fault on every names line, ${how}, median of ${rounds}:`);
      console.log(`  ${compares[0].verdict.trim()} (${compares[0].differences} differences drawn)`);
      console.log(`  judged ${compared('judged')}; drawn ${compared('drawn')}`);
      console.log(`  the longest the page did not answer: ${compared('longestGap')} (the worst run ${ms(Math.max(...compares.map((r) => r.longestGap)))})`);
    }

    const small = generate(0.1);
    const { context, page } = await openPage(browser);
    await openSource(page, small);
    const moves = await pointerLatency(page, 300);
    const hovers = await listingLatency(page, 300);
    await context.close();
    const handled = moves.map((move) => move.handled);
    const frames = moves.map((move) => move.frame);
    console.log(`the pointer over a source of ${small.length} bytes, ${moves.length} moves:`);
    console.log(`  handlers done: median ${ms(median(handled))}, longest ${ms(Math.max(...handled))}`);
    console.log(`  next frame begun: median ${ms(median(frames))}, longest ${ms(Math.max(...frames))}`);
    const figures = (key) => {
      const values = hovers.map((hover) => hover[key]);
      return `median ${ms(median(values))}, longest ${ms(Math.max(...values))}`;
    };
    console.log(`the pointer onto ${hovers.length} names and carets of its listing, from the page's`);
    console.log(`handling of the event (before it, the browser held the event ${figures('queued')}):`);
    console.log(`  handlers done: ${figures('handled')}; highlight painted: ${figures('painted')}`);
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
