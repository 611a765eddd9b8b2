// How well and how fast a search finds what people mean, under node: the npm package's search()
// (the WebAssembly build) against MiniSearch, FlexSearch and Fuse.js over the same records, scored on the
// query tables as bench/search_bench.cpp scores them natively (see there for what counts).
//     npm ci --prefix web/bench/search
//     node web/bench/search/search_bench.mjs [--package DIR] [--queries FILE]... [--rounds N] [--json] [--misses]
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

import { Document as FlexDocument } from 'flexsearch';
import Fuse from 'fuse.js';
import MiniSearch from 'minisearch';

const root = fileURLToPath(new URL('../../..', import.meta.url));
const { values: options } = parseArgs({
  options: {
    package: { type: 'string', default: resolve(root, 'build/wasm/web/package') },
    queries: { type: 'string', multiple: true, default: ['search_queries.tsv', 'everyday_queries.tsv'].map((name) => resolve(root, 'tests/data', name)) },
    rounds: { type: 'string', default: '15' },
    json: { type: 'boolean', default: false },
    misses: { type: 'boolean', default: false },
  },
});
const ROUNDS = Number(options.rounds);
const TOP_MOST = 5;
const HEADER = 'kind\tquery\tfood\tcategory';

// The label in words, as bench/search_bench.cpp gives it to SQLite; the report compares the two.
const categoryWords = (label) => label.replace(/([a-z])([A-Z])/g, '$1 $2').split(/[^A-Za-z0-9-]+/).filter(Boolean).join(' ');

// A row's food is one name, several joined by "|", or "*" (any name in the category); its
// category is empty (any) or one or more labels joined by "|".
function readQueries(path, foods, earlier) {
  const lines = readFileSync(path, 'utf8').split('\n');
  if (lines.at(-1) === '') lines.pop();
  if (lines[0]?.replace(/\r$/, '') !== HEADER) throw new Error(`${path}:1: the header must be '${HEADER}'`);
  const set = path.slice(path.lastIndexOf('/') + 1);
  return lines.slice(1).map((raw, i) => {
    const where = `${path}:${i + 2}: `;
    const fields = raw.replace(/\r$/, '').split('\t');
    const [kind, text, food, category] = fields;
    if (fields.length !== 4 || !kind || !text || !food) throw new Error(`${where}expected kind, query, food and an optional category`);
    if (food === '*' && category === '') throw new Error(`${where}'*' needs a category`);
    const other = earlier.find((q) => q.kind === kind);
    if (other) throw new Error(`${where}kind '${kind}' is in ${other.set} too`);
    const names = food.split('|');
    const categories = category.split('|');
    const inCategory = (f) => category === '' || categories.includes(f.category);
    for (const name of names) {
      if (name !== '*' && !foods.some((f) => f.food === name && inCategory(f))) throw new Error(`${where}no record is the food '${name}'${category ? ` in ${category}` : ''}`);
    }
    const meant = foods.filter((f) => (food === '*' || names.includes(f.food)) && inCategory(f)).map((f) => f.index);
    if (meant.length === 0) throw new Error(`${where}no record is in ${category}`);
    return { set, kind, text, food, category, meant: new Set(meant) };
  });
}

// Node's entry, which reads the module from disk (the browser's fetches it).
const { load } = await import(pathToFileURL(resolve(options.package, 'kelvoran_node.js')).href);
const kelvoran = await load();
const foods = Array.from({ length: kelvoran.foodCount }, (_, i) => kelvoran.get(i));
const queries = options.queries.reduce((all, path) => all.concat(readQueries(path, foods, all)), []);
const documents = foods.map(({ index, food, category }) => ({ id: index, name: food, category: categoryWords(category) }));

// Each peer as its documentation sets it up for a search box.
const miniSearch = new MiniSearch({
  fields: ['name', 'category'],
  searchOptions: { prefix: true, fuzzy: 0.2, boost: { name: 2 } },
});
miniSearch.addAll(documents);
// Forward tokens, so that a word's beginning finds it as a search box needs; its default encoder.
const flexSearch = new FlexDocument({ document: { id: 'id', index: ['name', 'category'] }, tokenize: 'forward' });
for (const document of documents) flexSearch.add(document);
const fuseKeys = ['name', 'category'];
const fuseIndex = Fuse.createIndex(fuseKeys, documents);
const fuse = new Fuse(documents, { keys: fuseKeys }, fuseIndex);

const jsonBytes = (value) => Buffer.byteLength(JSON.stringify(value));
const engines = [
  // The ranked search, search()'s default order; no total, as no peer counts one.
  { name: 'kelvoran (wasm)', top: (text, limit) => kelvoran.search(text, { limit, countTotal: false }).rows.map((f) => f.index), indexBytes: null },
  { name: 'MiniSearch', top: (text, limit) => miniSearch.search(text).slice(0, limit).map((r) => r.id), indexBytes: jsonBytes(miniSearch) },
  // Its results per field merged into one list, name first.
  { name: 'FlexSearch', top: (text, limit) => flexSearch.search(text, { limit, merge: true }).slice(0, limit).map((r) => r.id), indexBytes: null },
  { name: 'Fuse.js', top: (text, limit) => fuse.search(text, { limit }).map((r) => r.item.id), indexBytes: jsonBytes(fuseIndex.toJSON()) },
];

function score(engine) {
  const result = { top1: 0, top5: 0, top1ByKind: {}, top5ByKind: {}, rrByKind: {}, misses: [] };
  for (const query of queries) {
    const answers = engine.top(query.text, TOP_MOST);
    const first = answers.length > 0 && query.meant.has(answers[0]);
    const rank = answers.findIndex((index) => query.meant.has(index));
    const among = rank >= 0;
    result.rrByKind[query.kind] = (result.rrByKind[query.kind] ?? 0) + (among ? 1 / (rank + 1) : 0);
    result.top1 += first;
    result.top5 += among;
    result.top1ByKind[query.kind] = (result.top1ByKind[query.kind] ?? 0) + first;
    result.top5ByKind[query.kind] = (result.top5ByKind[query.kind] ?? 0) + among;
    if (!among) result.misses.push({ kind: query.kind, query: query.text, food: query.food, answers: answers.map((i) => foods[i].food).join('; ') || '(nothing)' });
  }
  return result;
}

// The value at or below which the given share of the values lie (nearest rank).
function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.max(Math.ceil(share * sorted.length), 1) - 1];
}

// As natively: rounds interleave every engine and query; a query's calls repeat until a batch
// takes at least a fifth of a millisecond.
function time() {
  let sink = 0;
  const batchMicroseconds = (engine, query, calls) => {
    const begin = process.hrtime.bigint();
    for (let i = 0; i < calls; ++i) sink += engine.top(query.text, TOP_MOST).length;
    return Number(process.hrtime.bigint() - begin) / 1000;
  };
  const calls = engines.map((engine) => queries.map((query) => {
    let n = 1;
    while (batchMicroseconds(engine, query, n) < 200) n *= 2;
    return n;
  }));
  const samples = engines.map(() => queries.map(() => []));
  for (let round = 0; round < ROUNDS; ++round) {
    engines.forEach((engine, e) => queries.forEach((query, q) => {
      samples[e][q].push(batchMicroseconds(engine, query, calls[e][q]) / calls[e][q]);
    }));
  }
  if (sink < 0) throw new Error('unreachable');
  return samples.map((perQuery) => {
    const medians = perQuery.map((list) => percentile(list, 0.5));
    return { median: percentile(medians, 0.5), p95: percentile(medians, 0.95) };
  });
}

const kinds = [...new Set(queries.map((q) => q.kind))];
const countOf = (kind) => queries.filter((q) => q.kind === kind).length;
const scores = engines.map(score);
const times = time();

if (options.json) {
  const categoryMap = Object.fromEntries(foods.map((f) => [f.category, categoryWords(f.category)]));
  console.log(JSON.stringify({
    where: `node ${process.version}`,
    records: foods.length,
    rounds: ROUNDS,
    kinds: Object.fromEntries(kinds.map((kind) => [kind, countOf(kind)])),
    kind_sets: Object.fromEntries(kinds.map((kind) => [kind, queries.find((q) => q.kind === kind).set])),
    category_words: categoryMap,
    engines: engines.map((engine, e) => ({
      name: engine.name,
      top1: scores[e].top1,
      top5: scores[e].top5,
      median_us: times[e].median,
      p95_us: times[e].p95,
      index_bytes: engine.indexBytes,
      top1_by_kind: Object.fromEntries(kinds.map((k) => [k, scores[e].top1ByKind[k]])),
      top5_by_kind: Object.fromEntries(kinds.map((k) => [k, scores[e].top5ByKind[k]])),
      mrr_by_kind: Object.fromEntries(kinds.map((k) => [k, scores[e].rrByKind[k] / countOf(k)])),
      misses: scores[e].misses,
    })),
  }));
} else {
  const share = (n) => `${((100 * n) / queries.length).toFixed(1)}%`;
  console.log(`${queries.length} queries over ${foods.length} records, node ${process.version}; per query the median of ${ROUNDS} rounds, then the median and p95 of those over the queries.\n`);
  console.log('| engine | top-1 | top-5 | median µs | p95 µs | index bytes |\n|---|---:|---:|---:|---:|---:|');
  engines.forEach((engine, e) => console.log(`| ${engine.name} | ${share(scores[e].top1)} | ${share(scores[e].top5)} | ${times[e].median.toFixed(1)} | ${times[e].p95.toFixed(1)} | ${engine.indexBytes ?? 'n/a'} |`));
  console.log(`\nQueries found, top-1 / top-5 / mean reciprocal rank, by kind:\n\n| kind | queries | ${engines.map((e) => e.name).join(' | ')} |\n|---|---:|${engines.map(() => '---:|').join('')}`);
  for (const kind of kinds) {
    console.log(`| ${kind} | ${queries.filter((q) => q.kind === kind).length} | ${scores.map((s) => `${s.top1ByKind[kind]} / ${s.top5ByKind[kind]} / ${(s.rrByKind[kind] / countOf(kind)).toFixed(2)}`).join(' | ')} |`);
  }
  if (options.misses) {
    engines.forEach((engine, e) => {
      console.log(`\n${engine.name}: not in the first ${TOP_MOST} (${scores[e].misses.length})`);
      for (const m of scores[e].misses) console.log(`  ${m.kind}  '${m.query}' (${m.food}): ${m.answers}`);
    });
  }
}
