// The page's keystroke to painted result, in headless chromium with the CPU slowed 4 times (a
// benchmark, not a test):  node web/bench/page_bench.mjs [--slowdown N] [--site DIR]
// Types searches key by key, as a person does, each key after the last one's paint; a key's time is
// from its keydown to the frame after the rows are drawn. Then End on a row, which draws every food.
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
    site: { type: 'string', default: resolve(root, 'build/wasm/web/site') },
  },
});
const SEARCHES = ['apple', 'chicken breast', 'rosti', 'mcdonald\'s', 'a', 'cheese', 'juice; orange'];
const GOAL_MS = 30;

const server = await serve(options.site, 0);
const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({ executablePath, args: ['--no-sandbox'] });
try {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector('html[data-ready="true"]');
  // From a keydown to the frame after its input's handlers: a message posted in the next frame's
  // callback arrives once that frame is painted.
  await page.evaluate(() => {
    window.keyTimes = [];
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
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: Number(options.slowdown) });

  const keyTimes = async () => page.evaluate(() => window.keyTimes.length);
  const press = async (key) => {
    const before = await keyTimes();
    await page.keyboard.press(key);
    await page.waitForFunction((n) => window.keyTimes.length > n, before);
  };
  await page.focus('#query');
  for (const text of SEARCHES) {
    await page.setChecked('#terms-mode', text.includes(';'));
    await page.focus('#query');
    for (const key of text) await press(key === ' ' ? 'Space' : key);
    for (let i = 0; i < text.length; ++i) await press('Backspace');
  }
  const times = await page.evaluate(() => window.keyTimes);
  // What a key costs that changes nothing: the frame and its paint alone.
  await page.evaluate(() => { window.keyTimes = []; });
  for (let i = 0; i < 30; ++i) await press('Shift');
  const idle = (await page.evaluate(() => window.keyTimes)).sort((a, b) => a - b);
  await page.evaluate(() => { window.keyTimes = []; });
  await page.focus('#query');
  await press('ArrowDown');
  await press('End');
  const [, endTime] = await page.evaluate(() => window.keyTimes);
  const rowsDrawn = await page.$$eval('#rows tr', (rows) => rows.length);

  const sorted = [...times].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
  console.log(`chromium (headless), CPU slowed ${options.slowdown}x, ${times.length} keystrokes of ${SEARCHES.length} searches typed and erased`);
  console.log('| Measure | ms | Goal |');
  console.log('|---|---:|---:|');
  console.log(`| keystroke to painted rows, median | ${at(0.5).toFixed(1)} | |`);
  console.log(`| keystroke to painted rows, p95 | ${at(0.95).toFixed(1)} | < ${GOAL_MS} |`);
  console.log(`| keystroke to painted rows, slowest | ${sorted.at(-1).toFixed(1)} | |`);
  console.log(`| a key that changes nothing (Shift), median | ${idle[Math.floor(idle.length / 2)].toFixed(1)} | |`);
  console.log(`| End on a row: all ${rowsDrawn} rows drawn | ${endTime.toFixed(1)} | |`);
} finally {
  await browser.close();
  server.close();
}
