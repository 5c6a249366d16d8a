#!/usr/bin/env node
// Times the page in headless Chromium: its load from disk until the first listing is on screen,
// and the listing of a generated source of MEGABYTES (default 1) from the moment the file is
// opened until its first lines are on screen and until the whole listing is on the page, with the
// longest time the page's main thread was kept from answering meanwhile.
// Usage: node bench/web-listing.js [MEGABYTES], after bash tests/web/run and a native build of
// bench/make_source (build/release, build/bench or the build folder PASCALS_BUILD names).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { root, site, pageAddress, launchChromium } = require('../tests/web/support');

const megabytes = Number(process.argv[2] || 1);
const rounds = 7;
// The source generator of a native build: the one PASCALS_BUILD names, or the README's.
const makeSource = [process.env.PASCALS_BUILD, 'build/release', 'build/bench']
  .filter(Boolean)
  .map((dir) => path.resolve(root, dir, 'bench/make_source'))
  .find((file) => fs.existsSync(file));

// Notes in the page, from its first script on: when a listing is done (the page's data-rendered
// is set), when chunks of listing lines are added, when the frame that paints the first chunk of a
// listing starts, and the gaps longer than 20 ms between timer ticks 5 ms apart.
function watch() {
  const notes = { done: [], chunks: [], painted: [], gaps: [] };
  window.benchNotes = notes;
  new MutationObserver((records) => {
    const now = performance.now();
    for (const record of records) {
      if (record.type === 'attributes') notes.done.push(now);
      for (const node of record.addedNodes) {
        if (node.className !== 'chunk') continue;
        notes.chunks.push(now);
        if (node === node.parentNode.firstChild) {
          requestAnimationFrame(() => notes.painted.push(performance.now()));
        }
      }
    }
  }).observe(document, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['data-rendered'],
  });
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    if (now - last > 20) notes.gaps.push({ end: now, length: now - last });
    last = now;
  }, 5);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;

async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(watch);
  await page.goto(pageAddress);
  await page.waitForFunction(() => benchNotes.done.length > 0 && benchNotes.painted.length > 0);
  return { context, page };
}

async function timeLoad(browser) {
  const { context, page } = await openPage(browser);
  const times = await page.evaluate(() => ({
    load: performance.getEntriesByType('navigation')[0].loadEventEnd,
    painted: window.benchNotes.painted[0],
  }));
  await context.close();
  return times;
}

async function timeListing(browser, source) {
  const { context, page } = await openPage(browser);
  await page.evaluate((data) => {
    window.benchSource = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  }, source.toString('base64'));
  await page.waitForTimeout(100);
  const times = await page.evaluate(async () => {
    const bytes = window.benchSource;
    const notes = window.benchNotes;
    const before = { done: notes.done.length, painted: notes.painted.length };
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'large.pas'));
    const input = document.getElementById('file');
    input.files = transfer.files;
    notes.gaps = [];
    const start = performance.now();
    input.dispatchEvent(new Event('change'));
    while (notes.done.length === before.done || notes.painted.length === before.painted) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const lastChunk = notes.chunks[notes.chunks.length - 1];
    const longest = (gaps) => Math.max(0, ...gaps.map((gap) => gap.length));
    return {
      painted: notes.painted[before.painted] - start,
      listed: lastChunk - start,
      done: notes.done[before.done] - start,
      longestGapListing: longest(notes.gaps.filter((gap) => gap.end <= lastChunk)),
      longestGap: longest(notes.gaps),
      lines: document.querySelectorAll('.listed').length,
      status: document.getElementById('status').textContent,
    };
  });
  await context.close();
  return times;
}

async function main() {
  if (!makeSource) {
    throw new Error(
      'bench/make_source is not built: cmake --preset release && ' +
        'cmake --build --preset release --target make_source',
    );
  }
  const source = spawnSync(makeSource, [String(megabytes)], { maxBuffer: 1 << 30 }).stdout;
  const files = fs.readdirSync(site).filter((file) => file.endsWith('.js'));
  const sizes = files.map((file) => `${file} ${fs.statSync(path.join(site, file)).size}`);
  const total = files.reduce((sum, file) => sum + fs.statSync(path.join(site, file)).size, 0);
  console.log(`scripts and wasm: ${total} bytes (${(total / 1024).toFixed(1)} KiB)`);
  console.log(`  ${sizes.join(', ')}`);

  const browser = await launchChromium();
  try {
    const loads = [];
    for (let i = 0; i < rounds; ++i) loads.push(await timeLoad(browser));
    const load = (key) => ms(median(loads.map((times) => times[key])));
    console.log(`load from disk, median of ${rounds}:`);
    console.log(`  load event ${load('load')}; first listing painted ${load('painted')}`);
    const listings = [];
    for (let i = 0; i < rounds; ++i) listings.push(await timeListing(browser, source));
    const listing = (key) => ms(median(listings.map((times) => times[key])));
    const { lines, status } = listings[0];
    console.log(`a source of ${source.length} bytes, ${lines} lines (${status}),`);
    console.log(`median of ${rounds}:`);
    console.log(`  from the file's opening, first lines painted ${listing('painted')}`);
    console.log(`  the whole listing on the page ${listing('listed')}`);
    console.log(`  the editor holding the source ${listing('done')}`);
    console.log(`  the longest the page did not answer: until the whole listing was on the page ` +
                `${listing('longestGapListing')}, in all ${listing('longestGap')}`);
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
