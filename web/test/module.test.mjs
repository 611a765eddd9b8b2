// The module under node against the native library: the main examples, then seeded random texts,
// queries and starts; bad input; memory over many calls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';

import { mainExamples, nativeAnswers, packageDir } from './native.mjs';

const { load } = await import(pathToFileURL(resolve(packageDir, 'kelvoran_node.js')).href);
const kelvoran = await load();

// The module's answer in the library's own form, from what the JS module gives.
function answerOf({ kind, text, start }) {
  switch (kind) {
    case 'get': return kelvoran.get(start)?.record ?? 'Out of range';
    case 'find': { const food = kelvoran.find(text, start); return food ? `${food.index}-${food.record}` : 'NOT FOUND!'; }
    case 'filter': { const food = kelvoran.filter(text, start); return food ? `${food.index}-${food.record}` : 'NOT FOUND!'; }
    case 'search': return kelvoran.search(text).map((food) => food.index);
    case 'search-terms': return kelvoran.searchTerms(text).map((food) => food.index);
  }
  throw new Error(`unknown kind ${kind}`);
}

function compare(cases) {
  const native = nativeAnswers(cases);
  let differing = 0;
  cases.forEach((c, i) => {
    const wasm = answerOf(c);
    if (JSON.stringify(wasm) !== JSON.stringify(native[i]) && differing++ < 5) {
      assert.fail(`${c.kind}(${JSON.stringify(c.text)}, ${c.start}): wasm ${JSON.stringify(wasm)}, native ${JSON.stringify(native[i])}`);
    }
  });
  assert.equal(differing, 0);
}

test('main examples: the table answers, in the module and natively', () => {
  const examples = mainExamples();
  assert.ok(examples.length >= 20, `read ${examples.length} main examples`);
  for (const example of examples) assert.equal(answerOf(example), example.answer, JSON.stringify(example));
  compare(examples);
});

// A small seeded generator (mulberry32), so that a failure can be replayed.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function randomCases(seed, count) {
  const next = random(seed);
  const below = (n) => Math.floor(next() * n);
  const pick = (list) => list[below(list.length)];
  const records = Array.from({ length: kelvoran.foodCount }, (_, i) => kelvoran.get(i).record);
  const oddities = ['ö', 'Ö', 'é', 'É', 'â', 'ä', '’', "'", '`', '´', 'ß', '?', ';', ' ', ',', '-', '\u0301',
    '\u200d', '\uff41', '\ud83c\udf4e', '\ud800', '\udfff', '\uffff', '\u20ac', '\u0153', '\u00ff', '\u0178', 'İ'];
  const piece = () => {
    const record = pick(records);
    const from = below(record.length);
    let text = record.slice(from, from + 1 + below(12));
    if (next() < 0.5) text = [...text].map((c) => (next() < 0.5 ? c.toUpperCase() : c.toLowerCase())).join('');
    if (next() < 0.3) text = text.normalize('NFD');
    if (next() < 0.3) text = text.replace(/[oaeu]/g, (c) => (next() < 0.3 ? pick(oddities) : c));
    return text;
  };
  const text = () => {
    const shape = next();
    if (shape < 0.6) return piece();
    if (shape < 0.8) return Array.from({ length: below(6) }, () => pick(oddities)).join('');
    if (shape < 0.9) return piece().repeat(1 + below(40)); // past the longest record, often
    return String.fromCharCode(...Array.from({ length: below(8) }, () => 1 + below(0xffff)));
  };
  const query = () => {
    const terms = Array.from({ length: below(5) }, () => (next() < 0.1 ? '' : text()).replaceAll(';', ''));
    return terms.join(';') + (next() < 0.8 ? ';' : '') + (next() < 0.2 ? text() : '');
  };
  const start = () => pick([0, 0, 0, below(2225), below(2225), -1 - below(5), 2224, 2225 + below(3), -2147483648, 2147483647]);
  const cases = [];
  for (let i = 0; i < count; ++i) {
    const kind = pick(['get', 'find', 'find', 'find', 'filter', 'filter', 'search', 'search-terms']);
    if (kind === 'get') cases.push({ kind, start: start(), text: '' });
    else if (kind === 'find') cases.push({ kind, start: start(), text: text() });
    else if (kind === 'filter') cases.push({ kind, start: start(), text: query() });
    else if (kind === 'search') cases.push({ kind, start: 0, text: text() });
    else cases.push({ kind, start: 0, text: query() });
  }
  return cases;
}

test('seeded random texts, queries and starts: the module answers as the native library', () => {
  compare(randomCases(14, 6000));
});

test('forgiving search holds every exact answer, and rosti, RÖSTI and mcdonald\'s find their records', () => {
  for (const text of ['apple', 'Pig’s', 'RÖSTI', 'juice', '100ml', 'e']) {
    const forgiving = new Set(kelvoran.search(text).map((food) => food.index));
    for (const food of kelvoran.findAll(text)) assert.ok(forgiving.has(food.index), `${text}: ${food.record}`);
  }
  for (const text of ['rosti', 'RÖSTI', 'Ro\u0308sti', 'ｒｏｓｔｉ']) {
    assert.ok(kelvoran.search(text).some((food) => food.food === 'Rösti'), text);
  }
  assert.ok(kelvoran.search("mcdonald's apple").some((food) => food.food === 'McDonald’s Apple Pie'));
  assert.deepEqual(kelvoran.searchTerms(['pate', 'spread']).map((f) => f.index), kelvoran.searchTerms('pate;spread;').map((f) => f.index));
});

test('bad input: a defined answer for every kind, the caller told of wrong types', () => {
  const megabyte = 'x'.repeat(1 << 20);
  const cases = [
    ['a 1 MB text', () => kelvoran.find(megabyte), null],
    ['a 1 MB forgiving search', () => kelvoran.search(megabyte).length, 0],
    ['a 1 MB query of empty terms', () => kelvoran.filter(';'.repeat(1 << 20))?.index, 0],
    ['control characters', () => kelvoran.search('\u0001\u0007\u001b[2J').length, 0],
    ['an emoji', () => kelvoran.find('🍎'), null],
    ['a lone surrogate', () => kelvoran.search('\ud800').length, 0],
    ['U+0000 is a character no record holds', () => kelvoran.find('apple\u0000'), null],
    ['U+0000 in a term', () => kelvoran.filter(['apple', '\u0000']), null],
    ['a start far past the end', () => kelvoran.find('a', 1e12), null],
    ['a start far below 0', () => kelvoran.find('apple', -1e12)?.index, 0],
    ['a fractional index', () => kelvoran.get(1.9)?.index, 1],
    ['an index out of range', () => kelvoran.get(2225), null],
  ];
  for (const [what, call, expected] of cases) assert.equal(call(), expected, what);
  assert.throws(() => kelvoran.find(42), TypeError);
  assert.throws(() => kelvoran.find('a', NaN), TypeError);
  assert.throws(() => kelvoran.get('0'), TypeError);
  assert.throws(() => kelvoran.filter(['a;b']), RangeError);
});

test('amounts: read as the command reads them, their energy exact beyond 32 bits, only for their kind', () => {
  const amounts = [
    ['250g', { microUnits: 250_000_000, volume: false }],
    ['2 L', { microUnits: 2_000_000_000, volume: true }],
    ['1.5 kg', { microUnits: 1_500_000_000, volume: false }],
    ['0.000001ml', { microUnits: 1, volume: true }],
    ['1000000kg', { microUnits: 1e15, volume: false }],
    ['1000000.000001kg', null], ['0 g', null], ['1.1234567 g', null], ['250', null], ['2 k g', null],
    ['', null], ['\u0000250g', null], ['250\u00a0g', null], ['\ud800g', null], ['9'.repeat(100000) + 'g', null],
  ];
  for (const [text, expected] of amounts) assert.deepEqual(kelvoran.amount(text), expected, text);
  const largest = kelvoran.amount('1000000 l');
  const energies = [
    [kelvoran.amount('330ml'), 46, 152], [kelvoran.amount('330ml'), 193, 637], // 151.8 and 636.9
    [kelvoran.amount('50g'), 1, 1], [kelvoran.amount('49.999999g'), 1, 0], // half up, just below half
    [largest, 1009, 10_090_000_000], [largest, 4238, 42_380_000_000], // the table's largest figures
    [kelvoran.amount('999999.999999kg'), 4238, 42_380_000_000], // 42379999999.958
    [kelvoran.amount('0.000001g'), 4294967295, 43],
  ];
  for (const [amount, perHundred, expected] of energies) assert.equal(kelvoran.energyIn(amount, perHundred), expected);
  assert.equal(kelvoran.portionFits(kelvoran.amount('1 l'), '100ml'), true);
  assert.equal(kelvoran.portionFits(kelvoran.amount('1 l'), '100g'), false);
  assert.equal(kelvoran.portionFits(kelvoran.amount('1kg'), '100g'), true);
  assert.equal(kelvoran.portionFits(kelvoran.amount('1kg'), '100ml'), false);
  assert.equal(kelvoran.portionFits(kelvoran.amount('1kg'), '100 g'), false);
  assert.throws(() => kelvoran.amount(250), TypeError);
  assert.throws(() => kelvoran.energyIn(null, 1), TypeError);
  assert.throws(() => kelvoran.energyIn(largest, -1), RangeError);
  assert.throws(() => kelvoran.energyIn(largest, 2 ** 32), RangeError);
  assert.throws(() => kelvoran.energyIn(largest, 1.5), RangeError);
  assert.throws(() => kelvoran.energyIn({ microUnits: 1e15 + 1, volume: false }, 1), RangeError);
  assert.throws(() => kelvoran.energyIn({ microUnits: 0, volume: false }, 1), RangeError);
  assert.throws(() => kelvoran.portionFits(largest, 100), TypeError);
});

test('the module memory is the same after 10,000 queries as after one of each', () => {
  const megabyte = 'ö'.repeat(1 << 20);
  const queries = [megabyte, `${megabyte};`, 'apple', '🍎\ud800', 'rösti;pie;', '\u0001'.repeat(1000), ''];
  const all = () => {
    for (const q of queries) {
      kelvoran.find(q); kelvoran.filter(q); kelvoran.search(q); kelvoran.searchTerms(q);
    }
  };
  all();
  const after = kelvoran.memoryBytes;
  const next = random(7);
  for (let i = 0; i < 10000; ++i) {
    // The 1 MB texts one call in a thousand, the others drawn at random.
    const q = i % 1000 === 999 ? queries[i % 2] : queries[2 + Math.floor(next() * (queries.length - 2))];
    [() => kelvoran.find(q), () => kelvoran.filter(q), () => kelvoran.search(q), () => kelvoran.searchTerms(q)][i % 4]();
  }
  assert.equal(kelvoran.memoryBytes, after);
});

test('the catalogue comes from the module: 44 categories, in table order, covering every record', () => {
  const { categories } = kelvoran;
  assert.equal(categories.length, 44);
  assert.equal(categories[0].first, 0);
  assert.equal(categories.at(-1).last, kelvoran.foodCount - 1);
  categories.forEach((category, i) => {
    if (i > 0) assert.equal(category.first, categories[i - 1].last + 1);
    for (const index of [category.first, category.last]) assert.equal(kelvoran.get(index).category, category.label);
  });
});
