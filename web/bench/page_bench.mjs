// The page's keystroke to painted result, in headless chromium with the CPU slowed 4 times (a
// benchmark, not a test):  node web/bench/page_bench.mjs [--slowdown N] [--rounds N] [--site DIR]...
// Types searches key by key, as a person does, each key after the last one's paint; a key's time is
// from its keydown to the frame after the rows are drawn. Then End on a row of the longest list.
// Given several sites (the page before and after a change, say), measures them in turn, round after
// round in one run, and gives each figure's median over the rounds side by side, with the ratio to
// the first site.
import { execFileSync } from 'node:child_process';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const { values: options } = parseArgs({
  options: {
    slowdown: { type: 'string', default: '4' },
    rounds: { type: 'string', default: '3' },
    site: { type: 'string', multiple: true, default: [resolve(root, 'build/wasm/web/site')] },
  },
});
const SEARCHES = ['chocolate chip cookie', 'apple', 'chicken breast', 'rosti', 'mcdonald\'s', 'a', 'cheese', 'juice; orange'];
const GOAL_MS = 30;
const FREEZE_MS = 100;

const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({ executablePath, args: ['--no-sandbox'] });
const at = (sorted, share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];

// One round on one site: each figure in ms.
async function measure(site) {
  const server = await serve(site, 0);
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  try {
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForSelector('html[data-ready="true"]');
    // From a keydown to the frame after its input's handlers: a message posted in the next frame's
    // callback arrives once that frame is painted. Long tasks (over 50 ms) are kept too: a freeze.
    await page.evaluate(() => {
      window.keyTimes = [];
      window.longTasks = [];
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((entry) => entry.duration))).observe({ type: 'longtask' });
      const painted = () => new Promise((done) => requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = done;
        channel.port2.postMessage(null);
      }));
      document.addEventListener('keydown', (event) => {
        const began = event.timeStamp;
        painted().then(() => window.keyTimes.push(performance.now() - began));
      }, { capture: true });
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: Number(options.slowdown) });

    const keyTimes = async () => page.evaluate(() => window.keyTimes.length);
    const press = async (key) => {
      const before = await keyTimes();
      await page.keyboard.press(key);
      await page.waitForFunction((n) => window.keyTimes.length > n, before);
    };
    let cookie = [];
    for (const text of SEARCHES) {
      await page.setChecked('#terms-mode', text.includes(';'));
      await page.focus('#query');
      const from = await keyTimes();
      for (const key of text) await press(key === ' ' ? 'Space' : key);
      if (text === SEARCHES[0]) cookie = (await page.evaluate((n) => window.keyTimes.slice(n), from)).sort((a, b) => a - b);
      for (let i = 0; i < text.length; ++i) await press('Backspace');
    }
    const times = (await page.evaluate(() => window.keyTimes)).sort((a, b) => a - b);
    // What a key costs that changes nothing: the frame and its paint alone.
    await page.evaluate(() => { window.keyTimes = []; });
    for (let i = 0; i < 30; ++i) await press('Shift');
    const idle = (await page.evaluate(() => window.keyTimes)).sort((a, b) => a - b);
    // End on the longest list (every food), then the page left to draw what it draws after it.
    await page.evaluate(() => { window.keyTimes = []; window.longTasks = []; });
    await page.focus('#query');
    await press('ArrowDown');
    await press('End');
    await page.waitForTimeout(2000);
    const [, endTime] = await page.evaluate(() => window.keyTimes);
    const longest = Math.max(0, ...await page.evaluate(() => window.longTasks));
    const rowsDrawn = await page.$$eval('#rows tr', (rows) => rows.length);
    return {
      keys: times.length,
      median: at(times, 0.5), p95: at(times, 0.95), slowest: times.at(-1),
      cookieMedian: at(cookie, 0.5), cookieP95: at(cookie, 0.95),
      idle: at(idle, 0.5), end: endTime, endFreeze: longest, rowsDrawn,
    };
  } finally {
    await context.close();
    server.close();
  }
}

try {
  const rounds = Number(options.rounds);
  const results = options.site.map(() => []);
  for (let round = 0; round < rounds; ++round) {
    for (const [i, site] of options.site.entries()) results[i].push(await measure(site));
  }
  const median = (list, key) => list.map((result) => result[key]).sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const rows = [
    ['keystroke to painted rows, median', 'median', ''],
    ['keystroke to painted rows, p95', 'p95', `< ${GOAL_MS}`],
    ['keystroke to painted rows, slowest', 'slowest', ''],
    [`\`${SEARCHES[0]}\` typed key by key, median`, 'cookieMedian', ''],
    [`\`${SEARCHES[0]}\` typed key by key, p95`, 'cookieP95', `< ${GOAL_MS}`],
    ['a key that changes nothing (Shift), median', 'idle', ''],
    ['End on the list of every food, to its paint', 'end', `< ${FREEZE_MS}`],
    ['End: the longest task after it (a freeze)', 'endFreeze', `< ${FREEZE_MS}`],
    ['End: rows drawn', 'rowsDrawn', ''],
  ];
  console.log(`chromium (headless), CPU slowed ${options.slowdown}x, ${results[0][0].keys} keystrokes of ${SEARCHES.length} searches typed and erased; medians of ${rounds} rounds`);
  const sites = options.site.map((site, i) => (i === 0 ? site : `${site} (ratio to the first)`));
  console.log(`| Measure | ${sites.join(' | ')} | Goal |`);
  console.log(`|---|${sites.map(() => '---:').join('|')}|---:|`);
  for (const [label, key, goal] of rows) {
    const figures = results.map((list) => median(list, key));
    const cells = figures.map((figure, i) => {
      const shown = key === 'rowsDrawn' ? String(figure) : figure.toFixed(1);
      return i === 0 || key === 'rowsDrawn' ? shown : `${shown} (${(figure / figures[0]).toFixed(2)}x)`;
    });
    console.log(`| ${label} | ${cells.join(' | ')} | ${goal} |`);
  }
} finally {
  await browser.close();
}
