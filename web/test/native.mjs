// The native library's answers, from the helper kelvoran_web_answers (web/test/native_answers.cpp),
// and where the tests find what they need: KELVORAN_NATIVE_ANSWERS (the helper),
// KELVORAN_PACKAGE (the built npm package folder), KELVORAN_SITE (the built page),
// KELVORAN_FOOD_FACTS_JSON (the facts of the food list that the build measured).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';

const root = fileURLToPath(new URL('../..', import.meta.url));
export const helper = process.env.KELVORAN_NATIVE_ANSWERS ?? resolve(root, 'build/ci/web/kelvoran_web_answers');
export const packageDir = process.env.KELVORAN_PACKAGE ?? resolve(root, 'build/wasm/web/package');
export const siteDir = process.env.KELVORAN_SITE ?? resolve(root, 'build/wasm/web/site');
export const foodFactsFile = process.env.KELVORAN_FOOD_FACTS_JSON ?? resolve(root, 'build/ci/food_data/facts/food_facts.json');
// The table's size and the other facts of the list: food_count, last_food_index...
export const foodFacts = JSON.parse(readFileSync(foodFactsFile, 'utf8'));
export const mainExamplesFile = resolve(root, 'tests/data/main_examples.tsv');
export const queryTableFile = resolve(root, 'tests/data/search_queries.tsv');
export const mealTableFile = resolve(root, 'tests/data/meals.tsv');
export const textProblemsFile = resolve(root, 'tests/data/text_problems.tsv');
export const amountTableFile = resolve(root, 'tests/data/amounts.tsv');

export function toHex(text) {
  let hex = '';
  for (let i = 0; i < text.length; ++i) hex += text.charCodeAt(i).toString(16).padStart(4, '0');
  return hex;
}

export function fromHex(hex) {
  let text = '';
  for (let i = 0; i + 4 <= hex.length; i += 4) text += String.fromCharCode(parseInt(hex.slice(i, i + 4), 16));
  return text;
}

const isSearch = (kind) => /^(search|search-terms|rank)(:|$)/.test(kind);

// Spans as the package gives them: in record order, none of no length.
const asRecordSpans = (flat) => {
  const spans = [];
  for (let i = 0; i < flat.length; i += 2) if (flat[i] < flat[i + 1]) spans.push([flat[i], flat[i + 1]]);
  return spans.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
};

/**
 * cases: [{ kind, start, text }], kind one of get, find, filter, or a search: search (forgiving, in
 * table order), search-terms (";"-closed terms, a tail refused) or rank (ranked), each optionally with
 * :name or :category for the field. Gives for each the library's answer text, or for a search
 * { indices, spans, unknownWords, words }, or (but for get) { refused: true } for a text the interface refuses.
 */
export function nativeAnswers(cases) {
  const input = cases.map(({ kind, start, text }) => `${kind} ${start} ${toHex(text ?? '')}\n`).join('');
  const output = execFileSync(helper, { input, maxBuffer: 1 << 28, encoding: 'utf8' });
  const lines = output.split('\n');
  return cases.map(({ kind }, i) => {
    if (lines[i] === '{"refused":true}') return { refused: true };
    if (!isSearch(kind)) return fromHex(lines[i]);
    const answer = JSON.parse(lines[i]);
    const { indices, spans, unknown, words } = answer;
    const unknownWords = fromHex(unknown);
    return {
      indices,
      spans: spans.map(asRecordSpans),
      unknownWords: unknownWords === '' ? [] : unknownWords.slice(0, -1).split('\n'),
      words: words.map(([typed, match, readAs]) => ({ typed: fromHex(typed), match, readAs: fromHex(readAs) })),
    };
  });
}

// The query table that search quality is measured on, read as data: [{ kind, query, food, category }].
export function queryTable() {
  const [header, ...rows] = readFileSync(queryTableFile, 'utf8').split('\n').filter((line) => line !== '');
  const columns = header.split('\t');
  return rows.map((row) => Object.fromEntries(row.split('\t').map((value, i) => [columns[i], value])));
}

// The main examples of every build (tests/data/main_examples.tsv), read as data.
export function mainExamples() {
  const kinds = { FoodPicker: 'get', FoodPickerText: 'find', FoodPickerFilter: 'filter' };
  const lines = readFileSync(mainExamplesFile, 'utf8').split('\n').filter((line) => line !== '' && !line.startsWith('#'));
  const [header, ...rows] = lines;
  const columns = header.split('\t');
  return rows.map((line) => {
    const row = Object.fromEntries(line.split('\t').map((value, i) => [columns[i], value]));
    if (!(row.lookup in kinds)) throw new Error(`${mainExamplesFile}: unknown lookup ${row.lookup}`);
    return { kind: kinds[row.lookup], text: row.text, start: Number(row.start), answer: row.answer };
  });
}


/**
 * The table of meals every door's tests share (tests/data/meals.tsv): for each meal its items, the
 * record each takes or the problem that keeps it out of the total, and the expected total.
 */
export function mealTable() {
  return readFileSync(mealTableFile, 'utf8').split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => {
      const [items, records, kcal, kJ, note] = line.split('\t');
      return {
        items: items.split(';'),
        expected: records.split(';').map((record) => (/^\d+$/.test(record) ? { index: Number(record) } : { problem: record })),
        total: { kcal: Number(kcal), kJ: Number(kJ) },
        note,
      };
    });
}

/**
 * The one rule for text every door's tests share (tests/data/text_problems.tsv): each text that
 * UTF-16 carries (a string here), with its fault and the character it is at, or null for text.
 */
export function textProblems() {
  const [header, ...rows] = readFileSync(textProblemsFile, 'utf8').split('\n').filter((line) => line !== '' && !line.startsWith('#'));
  const columns = header.split('\t');
  return rows.map((line) => Object.fromEntries(line.split('\t').map((value, i) => [columns[i], value])))
    .filter((row) => row.utf16 !== '-')
    .map((row) => {
      const text = row.text.replace(/\\u\{([0-9A-Fa-f]+)\}/g, (_, hex) => String.fromCharCode(...codeUnits(parseInt(hex, 16))));
      const [fault, character] = row.utf16.split(' ');
      return { name: row.case, text, problem: row.utf16 === 'text' ? null : { fault, character: Number(character) } };
    });
}

// A code point as UTF-16 units, a surrogate as itself.
function codeUnits(code) {
  if (code < 0x10000) return [code];
  return [0xd800 + ((code - 0x10000) >> 10), 0xdc00 + ((code - 0x10000) & 0x3ff)];
}

/**
 * The table of amounts every door's tests share (tests/data/amounts.tsv): amounts for a record, everyday
 * items with their energy and the reference's, and lines of several items.
 */
export function amountTable() {
  const columns = ['kind', 'text', 'index', 'answer', 'kcal', 'reference', 'tolerance', 'note'];
  return readFileSync(amountTableFile, 'utf8').split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => Object.fromEntries(line.split('\t').map((value, i) => [columns[i], value])));
}
