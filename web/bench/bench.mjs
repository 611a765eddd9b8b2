// Speed of the browser edition, one run side by side (a benchmark, not a test):
//     node web/bench/bench.mjs [--rounds N] [--browser] [--native BINARY]
// The module's FoodPickerText (through find) with an absent 4-byte text from 0, against two
// JavaScript peers over the same records: a per-record toUpperCase().includes() scan, and includes()
// over copies upper-cased once; and the native library (kelvoran_web_native_timing, Release build)
// in the same run. With --browser the JavaScript cases run in headless chromium too.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const root = fileURLToPath(new URL('../..', import.meta.url));
const { values: options } = parseArgs({
  options: {
    rounds: { type: 'string', default: '15' },
    browser: { type: 'boolean', default: false },
    native: { type: 'string', default: resolve(root, 'build/release/web/kelvoran_web_native_timing') },
    package: { type: 'string', default: resolve(root, 'build/wasm/web/package') },
    site: { type: 'string', default: resolve(root, 'build/wasm/web/site') },
  },
});
const ROUNDS = Number(options.rounds);
const ABSENT = 'kcal';

// The JavaScript side, the same code under node and in the page: gives each case's median time per
// call in microseconds, rounds interleaved so that a slow moment hits every case alike.
async function measure(kelvoranUrl, absent, rounds) {
  const { load } = await import(kelvoranUrl);
  const kelvoran = await load();
  const records = Array.from({ length: kelvoran.foodCount }, (_, i) => kelvoran.get(i).record);
  const upperCased = records.map((record) => record.toUpperCase());
  const cases = {
    wasm: () => kelvoran.find(absent, 0),
    toUpperCaseScan: () => {
      const needle = absent.toUpperCase();
      for (let i = 0; i < records.length; ++i) if (records[i].toUpperCase().includes(needle)) return i;
      return -1;
    },
    upperCasedCopies: () => {
      const needle = absent.toUpperCase();
      for (let i = 0; i < upperCased.length; ++i) if (upperCased[i].includes(needle)) return i;
      return -1;
    },
  };
  for (const [name, run] of Object.entries(cases)) {
    const answer = run();
    if (answer !== null && answer !== -1) throw new Error(`${name} found ${absent}: the text must be absent`);
  }
  const time = (run) => {
    let calls = 1;
    for (;;) {
      const begin = performance.now();
      for (let i = 0; i < calls; ++i) run();
      const spent = performance.now() - begin;
      if (spent >= 30) return (spent * 1000) / calls;
      calls *= 2;
    }
  };
  const samples = Object.fromEntries(Object.keys(cases).map((name) => [name, []]));
  for (let round = 0; round < rounds; ++round) {
    for (const [name, run] of Object.entries(cases)) samples[name].push(time(run));
    globalThis.onRound?.(round);
  }
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  return Object.fromEntries(Object.entries(samples).map(([name, list]) => [name, median(list)]));
}

function nativeMedian(binary) {
  if (!existsSync(binary)) return null;
  const list = [];
  for (let round = 0; round < ROUNDS; ++round) {
    list.push(Number(execFileSync(binary, [ABSENT, '2000'], { encoding: 'utf8' })));
  }
  return list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
}

async function inBrowser() {
  const { chromium } = await import('playwright-core');
  const { serve } = await import('../serve.mjs');
  const server = await serve(options.site, 0);
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const browser = await chromium.launch({ executablePath, args: ['--no-sandbox'] });
  try {
    // Evaluating the measuring code needs the page's script policy set aside for this run.
    const context = await browser.newContext({ bypassCSP: true });
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const code = `(${measure.toString()})(new URL('./kelvoran.js', location.href).href, ${JSON.stringify(ABSENT)}, ${ROUNDS})`;
    return await page.evaluate(code);
  } finally {
    await browser.close();
    server.close();
  }
}

function report(where, times, native) {
  const ratio = (a, b) => (a / b).toFixed(2);
  console.log(`\n${where}: medians of ${ROUNDS} rounds, absent "${ABSENT}" from index 0`);
  console.log('| Case | µs per call |');
  console.log('|---|---:|');
  console.log(`| wasm FoodPickerText (find) | ${times.wasm.toFixed(1)} |`);
  console.log(`| per-record toUpperCase().includes() | ${times.toUpperCaseScan.toFixed(1)} |`);
  console.log(`| includes() over upper-cased copies | ${times.upperCasedCopies.toFixed(1)} |`);
  if (native !== null) console.log(`| native FoodPickerText | ${native.toFixed(1)} |`);
  console.log('\n| Ratio | Value | Goal |');
  console.log('|---|---:|---:|');
  console.log(`| wasm / upper-cased copies | ${ratio(times.wasm, times.upperCasedCopies)} | ≤ 1.5 |`);
  console.log(`| per-record scan / wasm | ${ratio(times.toUpperCaseScan, times.wasm)} | ≥ 5 |`);
  if (native !== null) console.log(`| wasm / native | ${ratio(times.wasm, native)} | ≤ 2 |`);
}

const kelvoranUrl = pathToFileURL(resolve(options.package, 'kelvoran_node.js')).href;
if (!existsSync(options.native)) {
  console.error(`(no native timing: build it with cmake --preset release && cmake --build --preset release)`);
}
const native = nativeMedian(options.native);
report(`node ${process.version}`, await measure(kelvoranUrl, ABSENT, ROUNDS), native);
if (options.browser) report('chromium (headless)', await inBrowser(), nativeMedian(options.native));
