// The module under node against the native library: the main examples, the query table, then
// seeded random texts, queries, starts and fields; the ranked search's options and results; bad
// input; memory over many calls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { resolve } from 'node:path';

import { amountTable, foodFacts, mainExamples, mealTable, nativeAnswers, packageDir, queryTable, textProblems } from './native.mjs';

const { load } = await import(pathToFileURL(resolve(packageDir, 'kelvoran_node.js')).href);
const { MATCH_NAMES } = await import(pathToFileURL(resolve(packageDir, 'kelvoran_interface.js')).href);
const kelvoran = await load();
const matchCode = Object.fromEntries(Object.entries(MATCH_NAMES).map(([code, name]) => [name, Number(code)]));

// A search's answer as nativeAnswers() gives it, every row, span and note; a refusal as a refusal.
const searchAnswer = (search) => {
  let results;
  try {
    results = search();
  } catch (error) {
    if (error instanceof RangeError) return { refused: true };
    throw error;
  }
  return {
    indices: results.rows.map((result) => result.index),
    spans: results.rows.map((result) => result.spans),
    unknownWords: results.unknownWords,
    words: results.words.map(({ typed, match, readAs }) => ({ typed, match: matchCode[match], readAs })),
  };
};

// A lookup's answer in the library's own form; a refusal as a refusal.
const lookupAnswer = (lookup) => {
  try {
    const food = lookup();
    return food ? `${food.index}-${food.record}` : 'NOT FOUND!';
  } catch (error) {
    if (error instanceof RangeError) return { refused: true };
    throw error;
  }
};

// The module's answer in the library's own form, from what the JS module gives; for a search its
// results, in nativeAnswers()'s form.
function answerOf({ kind, text, start }) {
  const [base, field = 'record'] = kind.split(':');
  switch (base) {
    case 'get': return kelvoran.get(start)?.record ?? 'Out of range';
    case 'find': return lookupAnswer(() => kelvoran.find(text, start));
    case 'filter': return lookupAnswer(() => kelvoran.filter(text, start));
    case 'search': return searchAnswer(() => kelvoran.searchContaining(text, { from: start, field }));
    case 'search-terms': return searchAnswer(() => kelvoran.searchTerms(text, { from: start, field }));
    case 'rank': return searchAnswer(() => kelvoran.search(text, { from: start, field }));
  }
  throw new Error(`unknown kind ${kind}`);
}

// Every case is compared; a failure counts the differing answers and shows the first five.
function compare(cases) {
  const native = nativeAnswers(cases);
  const differences = [];
  cases.forEach((c, i) => {
    const wasm = JSON.stringify(answerOf(c));
    const expected = JSON.stringify(native[i]);
    if (wasm !== expected) differences.push(`${c.kind}(${JSON.stringify(c.text)}, ${c.start}): wasm ${wasm}, native ${expected}`);
  });
  assert.equal(differences.length, 0,
    `${differences.length} of ${cases.length} answers differ:\n${differences.slice(0, 5).join('\n')}`);
}

test('main examples: the table answers, in the module and natively', () => {
  const examples = mainExamples();
  assert.ok(examples.length >= 20, `read ${examples.length} main examples`);
  for (const example of examples) assert.equal(answerOf(example), example.answer, JSON.stringify(example));
  compare(examples);
});

test('the query table: search() answers as the native ranked search, its first five too', () => {
  const rows = queryTable();
  assert.ok(rows.length >= 100, `read ${rows.length} queries`);
  compare(rows.flatMap(({ query }) => ['rank', 'rank:name', 'rank:category'].map((kind) => ({ kind, start: 0, text: query }))));
  const native = nativeAnswers(rows.map(({ query }) => ({ kind: 'rank', start: 0, text: query })));
  rows.forEach(({ query }, i) => {
    const firstFive = kelvoran.search(query, { limit: 5, countTotal: false });
    assert.deepEqual(firstFive.rows.map((result) => result.index), native[i].indices.slice(0, 5), query);
    assert.deepEqual(firstFive.unknownWords, native[i].unknownWords, query);
    assert.equal(firstFive.total, null, query);
    // A window of the same answer: rows 3 to 5, ranked 3 to 5.
    const window = kelvoran.search(query, { start: 2, limit: 3 });
    assert.deepEqual(window.rows.map((result) => [result.index, result.rank]), native[i].indices.slice(2, 5).map((index, j) => [index, j + 3]), query);
    assert.equal(window.total, native[i].indices.length, query);
  });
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
  // Whole words of records, some with a letter dropped or two swapped, as a person types them.
  const words = () => Array.from({ length: 1 + below(3) }, () => {
    const word = pick(pick(records).split(/[^A-Za-z’']+/).filter(Boolean).concat(['zzq']));
    const at = below(word.length);
    const shape = next();
    if (shape < 0.2) return word.slice(0, at) + word.slice(at + 1);
    if (shape < 0.4 && at + 1 < word.length) return word.slice(0, at) + word[at + 1] + word[at] + word.slice(at + 2);
    return shape < 0.6 ? word.toLowerCase() : word;
  }).join(pick([' ', ' ', '  ', '-', ' & ']));
  const query = () => {
    const terms = Array.from({ length: below(5) }, () => (next() < 0.1 ? '' : text()).replaceAll(';', ''));
    return terms.join(';') + (next() < 0.8 ? ';' : '') + (next() < 0.2 ? text() : '');
  };
  const foodCount = foodFacts.food_count;
  const start = () => pick([0, 0, 0, below(foodCount), below(foodCount), -1 - below(5), foodFacts.last_food_index,
    foodCount + below(3), -2147483648, 2147483647]);
  const cases = [];
  for (let i = 0; i < count; ++i) {
    const kind = pick(['get', 'find', 'find', 'find', 'filter', 'filter', 'search', 'search-terms', 'rank', 'rank']);
    const field = pick(['', '', '', ':name', ':category']);
    if (kind === 'get') cases.push({ kind, start: start(), text: '' });
    else if (kind === 'find') cases.push({ kind, start: start(), text: text() });
    else if (kind === 'filter') cases.push({ kind, start: start(), text: query() });
    else if (kind === 'search') cases.push({ kind: kind + field, start: start(), text: text() });
    else if (kind === 'rank') cases.push({ kind: kind + field, start: start(), text: next() < 0.5 ? words() : text() });
    else cases.push({ kind: kind + field, start: start(), text: query() });
  }
  return cases;
}

test('seeded random texts, queries, starts and fields: the module answers as the native library', () => {
  compare(randomCases(14, 6000));
});

test('ranked search: the best match first, every forgiving answer kept, ranks, highlights and notes', () => {
  const apple = kelvoran.search('apple').rows;
  assert.deepEqual([apple[0].food, apple[0].category, apple[0].rank], ['Apples', 'Fruits', 1]);
  assert.deepEqual(apple.map((result) => result.rank), apple.map((_, i) => i + 1));
  assert.deepEqual(apple[0].highlights, { category: [], food: [[0, 6]] });
  const listed = kelvoran.searchContaining('apple').rows;
  assert.deepEqual(listed.map((r) => r.index), [...listed.map((r) => r.index)].sort((a, b) => a - b), 'containing: table order');
  assert.deepEqual(new Set(apple.map((r) => r.index)), new Set(listed.map((r) => r.index)));
  const typo = kelvoran.search('bannana');
  assert.equal(typo.rows[0].food, 'Bananas', 'a typo');
  assert.deepEqual(typo.corrections, [{ typed: 'bannana', readAs: 'banana' }]);
  assert.deepEqual(typo.words[0], { typed: 'bannana', match: 'typo', readAs: 'banana' });
  assert.deepEqual(kelvoran.search('apples').corrections, [], 'a plural is no correction');
  const pie = kelvoran.search('mcdonalds apple pie').rows[0];
  assert.equal(pie.food, 'McDonald’s Apple Pie');
  assert.deepEqual(pie.spans.map(([begin, end]) => pie.record.slice(begin, end)), ['McDonald’s', 'Apple', 'Pie']);
  // A category word is highlighted in the category, counted from its start.
  const cheese = kelvoran.search('jalapeno cream cheese').rows[0];
  assert.deepEqual(cheese.highlights.category.map(([b, e]) => cheese.category.slice(b, e)).join(' '), 'Cream Cheese');
  assert.deepEqual(cheese.highlights.food.map(([b, e]) => cheese.food.slice(b, e)), ['Jalapeno']);
  assert.deepEqual(kelvoran.search('apple zzq qqxv').unknownWords, ['zzq', 'qqxv']);
  assert.deepEqual([kelvoran.search('apple').unknownWords, kelvoran.searchContaining('apple').unknownWords, kelvoran.searchTerms('zzq;').unknownWords], [[], [], []]);
  // The notes stay with the rows whatever is made of them.
  const shape = kelvoran.search('zzq');
  assert.deepEqual(Object.keys(shape), ['rows', 'total', 'words', 'unknownWords', 'corrections', 'someWordsOnly']);
  assert.deepEqual(['grilled cheese', 'apple pie', 'zzq'].map((text) => kelvoran.search(text).someWordsOnly), [true, false, false]);
  // limit cuts the same answer; from keeps the records at or after it; an empty text is every record.
  assert.deepEqual(kelvoran.search('apple', { limit: 3 }).rows.map((r) => r.index), apple.slice(0, 3).map((r) => r.index));
  assert.deepEqual(kelvoran.search('apple', { limit: 0 }).rows, []);
  assert.equal(kelvoran.search('apple', { limit: 0 }).total, apple.length);
  assert.ok(kelvoran.search('apple', { from: 800 }).rows.every((r) => r.index >= 800));
  assert.deepEqual(kelvoran.search('').rows.map((r) => r.index), Array.from({ length: kelvoran.foodCount }, (_, i) => i));
  assert.equal(kelvoran.searchTerms(['apple', 'juice'], { limit: 2 }).rows.length, 2);
});

test('search options: a wrong one is refused, naming it', () => {
  const refused = [
    [{ order: 'index' }, TypeError, /unknown option 'order'/], [{ fuzzy: 0.2 }, TypeError, /unknown option 'fuzzy'/],
    [{ field: 'title' }, RangeError, /field must be 'record' or 'name' or 'category'/],
    [{ limit: -1 }, RangeError, /limit/], [{ limit: 1.5 }, RangeError, /limit/], [{ limit: '5' }, TypeError, /limit/],
    [{ from: NaN }, TypeError, /from/], [{ from: '3' }, TypeError, /from/], [{ start: -1 }, RangeError, /start/],
    [{ countTotal: 1 }, TypeError, /countTotal/],
    [null, TypeError, /options/], [5, TypeError, /options/],
  ];
  for (const [options, type, message] of refused) {
    assert.throws(() => kelvoran.search('apple', options), (error) => error instanceof type && message.test(error.message), JSON.stringify(options));
  }
  assert.throws(() => kelvoran.searchTerms('apple;', { grammar: 'loose' }), RangeError, 'a grammar of its own');
  assert.throws(() => kelvoran.searchTerms('apple;pie'), /ends in text that no ";" closes/, 'a tail is refused, not dropped');
  assert.deepEqual(kelvoran.searchTerms(' apple ;; pie', { grammar: 'pieces' }).rows.map((r) => r.index),
    kelvoran.searchTerms(['apple', 'pie']).rows.map((r) => r.index), 'the page\'s pieces');
  assert.equal(kelvoran.search('apple', { limit: Infinity, from: -1e12 }).rows.length, kelvoran.search('apple').rows.length);
});

test('terms(): a string read by the grammar of searchTerms(), for the lookups that take a list', () => {
  assert.deepEqual(kelvoran.terms(' apple ;; Pie ', { grammar: 'pieces' }), ['apple', 'Pie']);
  assert.deepEqual(kelvoran.terms('apple;;pie;'), ['apple', '', 'pie']);
  assert.deepEqual(kelvoran.terms(';', { grammar: 'pieces' }), []);
  assert.throws(() => kelvoran.terms('apple;pie'), /ends in text that no ";" closes/);
  assert.throws(() => kelvoran.terms('apple;', { grammar: 'loose' }), RangeError);
  assert.throws(() => kelvoran.terms('apple;', { policy: 'pieces' }), TypeError);
  assert.throws(() => kelvoran.terms(`a${String.fromCharCode(0xd800)};`), RangeError);
  const pieces = kelvoran.terms('juice ; apple', { grammar: 'pieces' });
  assert.deepEqual(kelvoran.filterAll(pieces).map((food) => food.index), kelvoran.filterAll('juice;apple;').map((food) => food.index));
});

test('search in either order holds every exact answer, and rosti, RÖSTI and mcdonald\'s find their records', () => {
  for (const verb of ['search', 'searchContaining']) {
    for (const text of ['apple', 'Pig’s', 'RÖSTI', 'juice', '100ml', 'e']) {
      const forgiving = new Set(kelvoran[verb](text).rows.map((food) => food.index));
      for (const food of kelvoran.findAll(text)) assert.ok(forgiving.has(food.index), `${verb} ${text}: ${food.record}`);
    }
    for (const text of ['rosti', 'RÖSTI', 'Ro\u0308sti', 'ｒｏｓｔｉ']) {
      assert.ok(kelvoran[verb](text).rows.some((food) => food.food === 'Rösti'), `${verb} ${text}`);
    }
  }
  assert.ok(kelvoran.search("mcdonald's apple").rows.some((food) => food.food === 'McDonald’s Apple Pie'));
  assert.deepEqual(kelvoran.searchTerms(['pate', 'spread']).rows.map((f) => f.index), kelvoran.searchTerms('pate;spread;').rows.map((f) => f.index));
});

test('bad input: a defined answer for every kind, the caller told of wrong types', () => {
  const megabyte = 'x'.repeat(1 << 20);
  const cases = [
    ['a 1 MB text', () => kelvoran.find(megabyte), null],
    ['a 1 MB search', () => kelvoran.search(megabyte).rows.length, 0],
    ['a 1 MB forgiving search', () => kelvoran.searchContaining(megabyte).rows.length, 0],
    ['100,000 words', () => kelvoran.search('apple '.repeat(100000)).rows[0].food, 'Apples'],
    ['a 1 MB query of empty terms', () => kelvoran.filter(';'.repeat(1 << 20))?.index, 0],
    ['control characters', () => kelvoran.search('\u0001\u0007\u001b[2J').rows.length, 0],
    ['an emoji', () => kelvoran.find('🍎'), null],
    ['a start far past the end', () => kelvoran.find('a', 1e12), null],
    ['a start far below 0', () => kelvoran.find('apple', -1e12)?.index, 0],
    ['a fractional index', () => kelvoran.get(1.9)?.index, 1],
    ['an index out of range', () => kelvoran.get(foodFacts.food_count), null],
  ];
  for (const [what, call, expected] of cases) assert.equal(call(), expected, what);
  assert.throws(() => kelvoran.find(42), TypeError);
  assert.throws(() => kelvoran.find('a', NaN), TypeError);
  assert.throws(() => kelvoran.get('0'), TypeError);
  assert.throws(() => kelvoran.filter(['a;b']), RangeError);
  // The host interface's one rule for text, as the command refuses it: where and what.
  assert.throws(() => kelvoran.search('ab\ud800'), /^RangeError: text holds a lone surrogate at character 3$/);
  assert.throws(() => kelvoran.searchContaining('a\u0000'), /^RangeError: text holds a NUL character at character 2$/);
  assert.throws(() => kelvoran.amountFor(1, '\udfff'), RangeError);
});

test('the one rule for text (tests/data/text_problems.tsv): every call that takes text refuses what the command refuses, with its message', () => {
  const faults = { nul: 'holds a NUL character', 'not-utf8': 'is not valid UTF-8', 'lone-surrogate': 'holds a lone surrogate' };
  const rows = textProblems();
  assert.ok(rows.length > 10);
  const calls = [
    ['text', (t) => kelvoran.find(t)],
    ['text', (t) => kelvoran.findAll(t)],
    ['terms[0]', (t) => kelvoran.filter([t])],
    ['text', (t) => kelvoran.search(t)],
    ['text', (t) => kelvoran.searchContaining(t)],
    ['terms[0]', (t) => kelvoran.searchTerms([t])],
    ['items[0]', (t) => kelvoran.sum([t])],
    ['text', (t) => kelvoran.amount(t)],
  ];
  for (const { name, text, problem } of rows) {
    for (const [what, call] of calls) {
      if (!problem) {
        assert.doesNotThrow(() => call(text), `${name}: ${call}`);
        continue;
      }
      const message = `${what} ${faults[problem.fault]} at character ${problem.character}`;
      assert.throws(() => call(text), (error) => error instanceof RangeError && error.message === message, `${name}: ${call}: ${message}`);
    }
  }
});

test('amounts: read as the command reads them, and for a record converted at its density as get --amount does', () => {
  const amounts = [
    ['250g', { microUnits: 250_000_000, volume: false, text: '250 g' }],
    ['2 L', { microUnits: 2_000_000_000, volume: true, text: '2000 ml' }],
    ['1.5 kg', { microUnits: 1_500_000_000, volume: false, text: '1500 g' }],
    ['0.000001ml', { microUnits: 1, volume: true, text: '0.000001 ml' }],
    ['1000000kg', { microUnits: 1e15, volume: false, text: '1000000000 g' }],
    ['1000000.000001kg', null], ['0 g', null], ['1.1234567 g', null], ['250', null], ['2 k g', null],
    ['', null], ['250\u00a0g', null], ['9'.repeat(100000) + 'g', null],
    // The grammar of amounts (host/amount_phrase.h), as get --amount reads it: a decimal comma, units
    // of fixed size; no size for a serving, whose size is the food's; a number that reads two ways.
    ['0,25 kg', { microUnits: 250_000_000, volume: false, text: '250 g' }],
    ['8 oz', { microUnits: 226_796_185, volume: false, text: '226.796185 g' }],
    ['2 x 330ml', { microUnits: 660_000_000, volume: true, text: '660 ml' }],
    ['1 medium', null], ['1,500 g', null],
  ];
  for (const [text, expected] of amounts) assert.deepEqual(kelvoran.amount(text), expected, text);
  const forRecord = [
    // index, amount, kcal, kJ, problem, the conversion's note
    [1866, '30g', 78, 328, null, '22.556391 ml at 1.33 g/ml'], // maple syrup, given per 100 ml
    [1043, '330ml', 152, 637, null, null], // 151.8 and 636.9, half up
    [827, '49.999999g', 118, 497, null, null],
    [827, '100ml', null, null, 'no-density', null],
    [827, '0g', null, null, 'amount-out-of-range', null],
    [foodFacts.food_count, '1g', null, null, 'no-food', null],
  ];
  for (const [index, text, kcal, kJ, problem, note] of forRecord) {
    const answer = kelvoran.amountFor(index, text);
    assert.deepEqual([answer.kcal, answer.kJ, answer.problem, answer.converted?.note ?? null], [kcal, kJ, problem, note], `${index} ${text}`);
    assert.equal(answer.message === '', problem === null, `${index} ${text}: a message exactly for a problem`);
  }
  assert.throws(() => kelvoran.amount(250), TypeError);
  assert.throws(() => kelvoran.amountFor('1', '1g'), TypeError);
});

test('the table of meals: each item takes its record or its problem, the total is the table\'s', () => {
  const meals = mealTable();
  assert.ok(meals.length >= 10, `read ${meals.length} meals`);
  for (const { items, expected, total, note } of meals) {
    const meal = kelvoran.sum(items);
    const what = `${items.join(';')} (${note})`;
    assert.deepEqual(meal.total, total, what);
    assert.deepEqual(meal.items.map((item) => (item.problem ? { problem: item.problem } : { index: item.food.index })), expected, what);
    assert.deepEqual(meal.items.map((item) => item.position), items.map((_, i) => i + 1), what);
    assert.equal(meal.missing, expected.filter((item) => item.problem).length, what);
    assert.equal(meal.complete, meal.missing === 0, what);
    for (const item of meal.items) {
      assert.equal(item.message === '', item.problem === null, `${what}: a message exactly for a problem`);
      assert.equal(item.kcal === null, item.problem !== null, what);
    }
    // The same items given apart, as an amount and a food, sum the same.
    const apart = meal.items.filter((item) => item.amountText !== '').map(({ amountText: amount, foodText: food }) => ({ amount, food }));
    if (apart.length === items.length) assert.deepEqual(kelvoran.sum(apart).total, total, `${what}, given apart`);
  }
});

test('sum(): per item rounded, the total of the exact energies; conversions and problems named', () => {
  const meal = kelvoran.sum(['apple pie 150g', { amount: '50 g', food: 6 }, '30g maple syrup', { amount: '100ml', food: 'apple pie' }, 'zzzz 100g', 'apple pie']);
  assert.deepEqual(meal.items.map(({ kcal, kJ }) => [kcal, kJ]), [[356, 1493], [27, 112], [78, 328], [null, null], [null, null], [null, null]]);
  assert.deepEqual(meal.total, { kcal: 460, kJ: 1932 }, '355.5 + 26.5 + 78.045 kcal: 460, not 356 + 27 + 78 = 461');
  assert.equal(meal.missing, 3);
  const [pie, pineapple, syrup, volumeOfPie, unknown, noAmount] = meal.items;
  assert.deepEqual([pie.amountText, pie.foodText, pie.food.food, pie.converted], ['150g', 'apple pie', 'Apple Pie', null]);
  assert.deepEqual(pie.amount, kelvoran.amount('150g'));
  assert.deepEqual(kelvoran.amountFor(1866, '30g').converted, syrup.converted, 'an amount of a record converts as a meal does');
  assert.equal(pineapple.food.index, 6);
  assert.deepEqual(syrup.converted, {
    amount: { microUnits: 22_556_391, volume: true, text: '22.556391 ml' }, gramsPerLitre: 1330, density: '1.33 g/ml', note: '22.556391 ml at 1.33 g/ml',
  });
  assert.equal(volumeOfPie.problem, 'no-density');
  assert.equal(volumeOfPie.food.index, 827, 'the record is named though it has no figure');
  assert.match(volumeOfPie.message, /'100ml' is a volume, and record 827 \(Apple Pie\) is given per 100g \(a mass\)/);
  assert.deepEqual([unknown.problem, unknown.food, unknown.message], ['no-food', null, "no food found for 'zzzz'"]);
  assert.deepEqual([noAmount.problem, noAmount.amount], ['no-amount', null]);
  assert.match(kelvoran.sum(['2000000 kg 827']).items[0].message, /out of range/);
  assert.deepEqual(kelvoran.sum([]), { items: [], total: { kcal: 0, kJ: 0 }, missing: 0, complete: true });
  // A large meal: exact to the last unit, any number of items.
  const large = kelvoran.sum(Array.from({ length: 2000 }, () => '1000000 kg 827'));
  assert.deepEqual(large.total, { kcal: 2000 * 2_370_000_000, kJ: 2000 * 9_950_000_000 });
  assert.equal(large.items[1999].position, 2000);
});

test('the table of amounts: each amount for its record, the everyday servings within a few percent of the reference, lines split', () => {
  const rows = amountTable();
  const weight = (item) => `${item.amount.microUnits / 1e6}${item.amount.volume ? 'ml' : 'g'}`;
  for (const row of rows.filter((r) => r.kind === 'amount')) {
    const read = kelvoran.amountFor(Number(row.index), row.text);
    const what = `${row.text} for ${row.index}: ${read.message}`;
    if (/^[0-9]/.test(row.answer)) {
      assert.equal(read.problem, null, what);
      assert.equal(weight(read), row.answer, what);
    } else {
      assert.equal(read.problem, row.answer, what);
      assert.notEqual(read.message, '', what);
    }
  }
  for (const row of rows.filter((r) => r.kind === 'item')) {
    const [item] = kelvoran.sum([row.text]).items;
    assert.deepEqual([item.problem, item.food.index, weight(item), item.kcal], [null, Number(row.index), row.answer, Number(row.kcal)], row.text);
    assert.ok(Math.abs(item.kcal - Number(row.reference)) / Number(row.reference) * 100 <= Number(row.tolerance), `${row.text}: ${row.note}`);
    assert.notEqual(item.how, '', row.text);
  }
  for (const row of rows.filter((r) => r.kind === 'line')) {
    const meal = kelvoran.sum([row.text]);
    assert.deepEqual(meal.items.map((item) => (item.problem ?? String(item.food.index))), row.index.split(';'), row.text);
    assert.equal(meal.total.kcal, Number(row.kcal), row.text);
    assert.ok(meal.items.every((item) => item.input === 0));
  }
});

test('servings(): each record\'s own, loaded with the module or later; sum() never guesses unless asked', async () => {
  const banana = kelvoran.servings(86);
  const medium = banana.find((serving) => serving.serving === 'medium');
  assert.deepEqual([medium.amount.text, medium.amount.microUnits, medium.kcal, medium.kJ], ['118 g', 118e6, 105, 441]);
  assert.match(medium.source, /^SR24 09040/);
  assert.equal(kelvoran.servings(kelvoran.foodCount), null);
  assert.ok(kelvoran.servingsLoaded);
  const typo = kelvoran.sum(['150g chese burger']);
  assert.deepEqual([typo.items[0].problem, typo.items[0].guessed, typo.missing], ['not-a-food', false, 1]);
  assert.ok(typo.items[0].candidates.length > 0 && typo.items[0].message.includes(typo.items[0].candidates[0].food));
  const taken = kelvoran.sum(['150g chese burger'], { bestMatch: true }).items[0];
  assert.deepEqual([taken.problem, taken.guessed, taken.food], [null, true, typo.items[0].candidates[0]]);
  assert.equal(kelvoran.sum(['150g apple pie, 330 ml coca cola'], { lines: false }).items.length, 1);
  assert.throws(() => kelvoran.sum([], { best: true }), /^TypeError: unknown option 'best'/);
  // Without them until loaded: units of fixed size only, a serving refused.
  const bare = await load(undefined, { servings: false });
  assert.equal(bare.servingsLoaded, false);
  assert.deepEqual(bare.servings(86), []);
  assert.equal(bare.sum(['2 slices of white bread']).items[0].problem, 'no-serving');
  assert.throws(() => bare.loadServings('86\tmedium\tmany\tg\tSR24'), /^RangeError: table is not the text of kelvoran_servings.tsv$/);
  const table = readFileSync(resolve(packageDir, 'kelvoran_servings.tsv'), 'utf8');
  assert.ok(bare.loadServings(table) > 0.8 * bare.foodCount);
  assert.deepEqual(bare.servings(86), banana);
  assert.equal(bare.sum(['2 slices of white bread']).total.kcal, 148);
});

test('sum(): wrong arguments are refused, naming them', () => {
  const refused = [
    ['150g apple pie', TypeError, /items must be an array/], [[42], TypeError, /items\[0\]/],
    [[null], TypeError, /items\[0\]/], [['150g 6', { amount: 150, food: 6 }], TypeError, /items\[1\]\.amount/],
    [[{ amount: '150g', food: 1.5 }], RangeError, /items\[0\]\.food/], [[{ amount: '150g', food: 1e21 }], RangeError, /items\[0\]\.food/],
    [[{ amount: '150g' }], TypeError, /items\[0\]\.food/],
  ];
  for (const [items, type, message] of refused) {
    assert.throws(() => kelvoran.sum(items), (error) => error instanceof type && message.test(error.message), JSON.stringify(items));
  }
  // Odd texts are items with a problem, not failures; a text the interface refuses is refused, named.
  const odd = kelvoran.sum(['', '150g \u00a06', `150g ${'x'.repeat(1 << 20)}`, { amount: '', food: '' }, '150g -1']);
  assert.deepEqual(odd.items.map((item) => item.problem), ['no-amount', 'no-food', 'no-food', 'no-amount', 'no-food']);
  assert.throws(() => kelvoran.sum(['150g 6', '\u0000150g 6']), /^RangeError: items\[1\] holds a NUL character at character 1$/);
  assert.throws(() => kelvoran.sum(['150g \ud800']), /^RangeError: items\[0\] holds a lone surrogate at character 6$/);
});

test('the module memory is the same after 10,000 queries as after one of each', () => {
  const megabyte = 'ö'.repeat(1 << 20);
  const queries = [megabyte, `${megabyte};`, 'apple', '🍎\ud800', 'rösti;pie;', '\u0001'.repeat(1000), ''];
  // A refused text is as much a call as an answered one.
  const refusing = (call) => () => { try { call(); } catch (error) { if (!(error instanceof RangeError)) throw error; } };
  const all = () => {
    for (const q of queries) {
      refusing(() => kelvoran.find(q))(); refusing(() => kelvoran.filter(q))(); refusing(() => kelvoran.search(q))(); refusing(() => kelvoran.searchContaining(q))();
      refusing(() => kelvoran.searchTerms(q))(); refusing(() => kelvoran.sum([`150g ${q}`, q]))(); refusing(() => kelvoran.amountFor(827, q))();
    }
  };
  all();
  const after = kelvoran.memoryBytes;
  const next = random(7);
  for (let i = 0; i < 10000; ++i) {
    // The 1 MB texts one call in a thousand, the others drawn at random.
    const q = i % 1000 === 999 ? queries[i % 2] : queries[2 + Math.floor(next() * (queries.length - 2))];
    [refusing(() => kelvoran.find(q)), refusing(() => kelvoran.filter(q)), refusing(() => kelvoran.search(q)), refusing(() => kelvoran.searchContaining(q)),
      refusing(() => kelvoran.searchTerms(q)), refusing(() => kelvoran.sum([`150g ${q}`, q])), refusing(() => kelvoran.amountFor(827, q))][i % 7]();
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

// What the toolchain itself exports from a module with no JavaScript glue: its memory and table, its
// start-up, and the C library's errno and stack helpers. Nothing else may be exported.
const TOOLCHAIN_EXPORTS = ['memory', '__indirect_function_table', '_initialize', '__errno_location', 'stackSave', 'stackRestore', 'stackAlloc'];

test('the module exports the library\'s lookups and the host interface\'s functions, as their registries list them', () => {
  const root = fileURLToPath(new URL('../..', import.meta.url));
  const tsv = (name) => readFileSync(resolve(root, name), 'utf8').split('\n').filter((line) => line && !line.startsWith('#')).map((line) => line.split('\t'));
  const lookups = tsv('module_shell/exports.tsv').slice(1).map(([name]) => name);
  const functions = tsv('host/kelvoran_search.names').filter(([kind]) => kind === 'function').map(([, name]) => name);
  assert.ok(lookups.length === 3 && functions.length > 10);
  const module = new WebAssembly.Module(readFileSync(resolve(packageDir, 'kelvoran.wasm')));
  const exported = WebAssembly.Module.exports(module);
  assert.deepEqual(exported.map(({ name }) => name).sort(), [...lookups, ...functions, ...TOOLCHAIN_EXPORTS].sort());
  for (const { name, kind } of exported) assert.equal(kind, name === 'memory' ? 'memory' : name === '__indirect_function_table' ? 'table' : 'function', name);
});
