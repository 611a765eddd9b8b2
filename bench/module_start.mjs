// The WebAssembly module's start in node: the time from load() to the end of the first search,
// each in a new process (a fresh module, nothing compiled or indexed yet), and what the page's first
// visit costs on the wire (its files gzip- and brotli-compressed as the server sends them).
//     node bench/module_start.mjs [--package DIR] [--site DIR] [--before DIR] [--runs N] [--json]
// With --before, a package built from an earlier tree is run in turn with this one (each run
// alternates which goes first), so that both meet the same load.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const root = fileURLToPath(new URL('..', import.meta.url));
const { values: options } = parseArgs({
  options: {
    package: { type: 'string', default: resolve(root, 'build/wasm/web/package') },
    site: { type: 'string', default: resolve(root, 'build/wasm/web/site') },
    before: { type: 'string' },
    runs: { type: 'string', default: '31' },
    json: { type: 'boolean', default: false },
    child: { type: 'string' },
  },
});
const GOAL_MS = 20;
const GOAL_BYTES = 150 * 1024;
// What a person types first, five answers asked as the benchmarks ask them.
const FIRST_SEARCH = ['apple pie', { limit: 5 }];

if (options.child) {
  // One measured start: the module's bytes are read first, so that only load() and the search count.
  const { load } = await import(pathToFileURL(resolve(options.child, 'kelvoran_node.js')));
  const bytes = readFileSync(resolve(options.child, 'kelvoran.wasm'));
  const begin = performance.now();
  const kelvoran = await load(bytes);
  const loaded = performance.now();
  const answers = kelvoran.search(...FIRST_SEARCH);
  const searched = performance.now();
  if (answers.rows.length === 0) throw new Error('the first search answered nothing');
  process.stdout.write(JSON.stringify({ load_ms: loaded - begin, first_search_ms: searched - loaded }));
  process.exit(0);
}

const start = (dir) => JSON.parse(execFileSync(process.execPath, [fileURLToPath(import.meta.url), '--child', dir]));
const quantile = (values, share) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.max(Math.ceil(share * sorted.length), 1) - 1];
};

const runs = Number(options.runs);
const packages = [['this tree', options.package], ...(options.before ? [['before', options.before]] : [])];
const samples = new Map(packages.map(([name]) => [name, []]));
for (const [, dir] of packages) start(dir);  // unmeasured: the files come into the page cache
for (let run = 0; run < runs; ++run) {
  const order = run % 2 === 0 ? packages : [...packages].reverse();
  for (const [name, dir] of order) samples.get(name).push(start(dir));
}

// The site as a first visit fetches it, each file compressed as the server would send it; the files
// the service worker keeps only once the page asks for them (its LATER list) are left out.
const worker = readFileSync(resolve(options.site, 'service_worker.js'), 'utf8');
const later = [...(worker.match(/const LATER = new Set\(\[([^\]]*)\]/)?.[1] ?? '').matchAll(/'\.\/([^']+)'/g)].map((m) => m[1]);
const site = readdirSync(options.site).filter((name) => !later.includes(name)).map((name) => {
  const bytes = readFileSync(resolve(options.site, name));
  return {
    name,
    bytes: bytes.length,
    gzip: gzipSync(bytes, { level: 9 }).length,
    brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
  };
});
const total = (key) => site.reduce((sum, file) => sum + file[key], 0);

const result = {
  node: process.version,
  runs,
  first_search: FIRST_SEARCH,
  starts: packages.map(([name]) => {
    const first = samples.get(name).map((s) => s.first_search_ms);
    const load = samples.get(name).map((s) => s.load_ms);
    return {
      name,
      load_median_ms: quantile(load, 0.5),
      first_search_median_ms: quantile(first, 0.5),
      first_search_p90_ms: quantile(first, 0.9),
      first_search_max_ms: Math.max(...first),
    };
  }),
  site: { files: site, later, bytes: total('bytes'), gzip: total('gzip'), brotli: total('brotli') },
};
if (options.json) {
  console.log(JSON.stringify(result));
} else {
  const ms = (value) => value.toFixed(1);
  console.log(`Module start in node ${result.node}, ${runs} new processes each: load() and the first search ` +
    `('${FIRST_SEARCH[0]}', limit ${FIRST_SEARCH[1].limit}).\n`);
  console.log('| package | load() ms | first search ms, median | p90 | max |\n|---|---:|---:|---:|---:|');
  for (const s of result.starts) {
    console.log(`| ${s.name} | ${ms(s.load_median_ms)} | ${ms(s.first_search_median_ms)} | ` +
      `${ms(s.first_search_p90_ms)} | ${ms(s.first_search_max_ms)} |`);
  }
  if (result.starts.length === 2) {
    console.log(`\nbefore / this tree, first search at the median: ` +
      `${(result.starts[1].first_search_median_ms / result.starts[0].first_search_median_ms).toFixed(2)}`);
  }
  console.log(`\nFirst visit (not ${later.join(', ')}, fetched when the page needs them): ` +
    `${site.length} files, ${result.site.bytes} bytes, ${result.site.gzip} gzip, ` +
    `${result.site.brotli} brotli (goal: at most ${GOAL_BYTES} compressed); first search at the median ` +
    `${ms(result.starts[0].first_search_median_ms)} ms (goal: at most ${GOAL_MS}).`);
  console.log('\n| file | bytes | gzip | brotli |\n|---|---:|---:|---:|');
  for (const file of site) console.log(`| ${file.name} | ${file.bytes} | ${file.gzip} | ${file.brotli} |`);
}
