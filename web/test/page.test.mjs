// The page in Debian's chromium (headless, driven by playwright-core; no browser download), served
// from the build output as the README's command serves it. Screenshots go to KELVORAN_SCREENSHOTS
// (default build/wasm/web/screenshots).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';

import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';
import { amountTable, foodFacts, nativeAnswers, siteDir } from './native.mjs';
import { Diary, EditionError, addDays, csvLine, followIndex, isDateKey, mealNameAt, readChanges } from '../page/diary.js';

const cli = process.env.KELVORAN_CLI ?? resolve(siteDir, '../../../ci/cli/kelvoran');
const screenshots = process.env.KELVORAN_SCREENSHOTS ?? resolve(siteDir, '../screenshots');
const executablePath = process.env.KELVORAN_CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const TRANSFER_LIMIT = 150 * 1024;

let server;
let browser;
let address;

before(async () => {
  server = await serve(siteDir, 0);
  address = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath, args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The pages' clock reads a fixed lunchtime (timers run as ever), so that "today" and the meal a first
// food starts are known: Lunch on 15 June 2026.
const NOW = new Date(2026, 5, 15, 12, 30);
const TODAY = '2026-06-15';
const dayBefore = (key, days = 1) => { const [y, m, d] = key.split('-').map(Number); const date = new Date(y, m - 1, d - days); return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`; };

// A fresh profile at the given width, zoom (as the window's CSS pixels and scale) and clock.
async function newContext({ width = 1280, height = 900, colorScheme = 'light', zoom = 1 } = {}) {
  const context = await browser.newContext({ viewport: { width: Math.round(width / zoom), height: Math.round(height / zoom) }, deviceScaleFactor: zoom, colorScheme });
  await context.clock.setFixedTime(NOW);
  return context;
}

// Every console error, page error and failed request of a page is kept, and must be none.
function watchProblems(t, page) {
  const problems = [];
  page.on('console', (message) => { if (message.type() === 'error' || message.type() === 'warning') problems.push(`console ${message.type()}: ${message.text()}`); });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  // The browser fetches the icon again at each new address; a reload or a new address meanwhile
  // cancels that fetch, which is no failure of the page.
  page.on('requestfailed', (request) => {
    if (!(request.url().endsWith('/favicon.svg') && request.failure()?.errorText === 'net::ERR_ABORTED')) problems.push(`request failed: ${request.url()} (${request.failure()?.errorText})`);
  });
  page.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
  t.after(() => assert.deepEqual(problems, [], 'no console errors, page errors or failed requests'));
}

async function openIn(t, context, search = '') {
  const page = await context.newPage();
  watchProblems(t, page);
  await page.goto(`${address}${search}`);
  await page.waitForSelector('html[data-ready="true"]');
  return page;
}

// A fresh page at the given width; every console error, page error and failed request is kept.
async function openPage(t, { width = 1280, height = 900, colorScheme = 'light', search = '', zoom = 1 } = {}) {
  const context = await newContext({ width, height, colorScheme, zoom });
  t.after(() => context.close());
  return { page: await openIn(t, context, search), context };
}

const shownIndices = (page) => page.$$eval('#rows tr', (rows) => rows.map((row) => Number(row.dataset.index)));
const countText = (page) => page.textContent('#count');
// A food's row, scrolled to as a person would: rows further down are drawn as the list nears them.
async function rowOf(page, index) {
  const row = page.locator(`#rows tr[data-index="${index}"]`);
  while (await row.count() === 0) {
    assert.equal(await page.isVisible('#show-more'), true, `no row of ${index} in the list`);
    await page.locator('#show-more').scrollIntoViewIfNeeded();
    await page.waitForTimeout(50);
  }
  return row;
}

// The native ranked answer for text, from index from.
// A text the host interface refuses (a lone surrogate) finds nothing.
const ranked = (text, from = 0) => nativeAnswers([{ kind: 'rank', start: from, text }])[0].indices ?? [];
// The rows drawn are the first of the answer: those in view at once, a screenful soon after.
async function assertFirstRows(page, answer, what) {
  await page.waitForFunction((least) => document.querySelectorAll('#rows tr').length >= least, Math.min(answer.length, 20));
  const shown = await shownIndices(page);
  assert.deepEqual(shown, answer.slice(0, shown.length), what);
}
const marked = (page, selector) => page.$$eval(selector, (marks) => marks.map((mark) => mark.textContent));

async function type(page, text) {
  await page.fill('#query', '');
  await page.locator('#query').pressSequentially(text);
}

// The diary's model, in node: storage as the page's localStorage behaves.
class MemoryStorage {
  #kept = new Map();
  get length() { return this.#kept.size; }
  key(i) { return [...this.#kept.keys()][i] ?? null; }
  getItem(key) { return this.#kept.get(key) ?? null; }
  setItem(key, value) { this.#kept.set(key, String(value)); }
  removeItem(key) { this.#kept.delete(key); }
}

test('diary: a meal is saved only over the revision read; a removal stays against older edits', () => {
  const storage = new MemoryStorage();
  const [here, there] = [new Diary(storage), new Diary(storage)]; // two tabs over one storage
  const lunch = here.addMeal(TODAY, 'Lunch', [{ index: 827, amount: '150g' }]);
  const read = there.meals(TODAY)[0];
  assert.deepEqual(read, lunch);
  const { meal: saved } = here.saveMeal(TODAY, { ...lunch, items: [...lunch.items, { id: 'x', text: '330 ml coca cola' }] });
  assert.equal(saved.revision, 2);
  const { conflict, meal } = there.saveMeal(TODAY, { ...read, name: 'Supper' });
  assert.equal(meal, undefined, 'the older copy is not saved');
  assert.deepEqual(conflict, saved, 'the newer one is given back');
  assert.equal(there.removeMeal(TODAY, read), false, 'nor removed from an older copy');
  assert.equal(here.removeMeal(TODAY, saved), true);
  assert.deepEqual(there.saveMeal(TODAY, saved), { conflict: null }, 'an edit does not bring a removed meal back');
  assert.deepEqual(here.meals(TODAY), []);
  assert.deepEqual(here.dates(), []);
  // Whatever else is stored under a day's key is no meal.
  storage.setItem(Diary.keyOf(TODAY), '{"meals":[{"id":"a","revision":1,"name":"x","items":[{"index":-1,"amount":"1g"}]},{"id":"b","revision":0,"name":"y","items":[]},"z"]}');
  assert.deepEqual(here.meals(TODAY), []);
  storage.setItem(Diary.keyOf(TODAY), 'not json');
  assert.deepEqual(here.meals(TODAY), []);
});

test('diary: an import adds what is new, takes higher revisions only, keeps removals, and refuses a bad file whole', () => {
  const source = new Diary(new MemoryStorage());
  const breakfast = source.addMeal(dayBefore(TODAY), 'Breakfast', [{ index: 86, amount: '120g' }]);
  const lunch = source.addMeal(TODAY, 'Lunch', [{ text: '150g apple pie' }]);
  const target = new Diary(new MemoryStorage());
  target.import(JSON.parse(JSON.stringify(source.export())));
  assert.deepEqual(target.export(), source.export(), 'the same days');
  const newer = source.saveMeal(TODAY, { ...lunch, name: 'Late lunch' }).meal;
  source.removeMeal(dayBefore(TODAY), breakfast);
  const edited = target.saveMeal(TODAY, { ...lunch, name: 'Edited here' }).meal; // revision 2 too: the one kept wins a tie
  const counts = target.import(source.export());
  assert.deepEqual(counts, { days: 2, meals: 0 });
  assert.deepEqual(target.meals(TODAY), [edited]);
  assert.deepEqual(target.meals(dayBefore(TODAY)), [], 'the removal is imported');
  target.import({ ...source.export(), days: { [TODAY]: { meals: [{ ...newer, revision: 3 }] } } });
  assert.equal(target.meals(TODAY)[0].name, 'Late lunch', 'a higher revision replaces');
  const before = target.export();
  for (const [bad, message] of [
    [null, /no Kelvoran diary/], [{ format: 'kelvoran-diary', version: 2, days: {} }, /version 2/],
    [{ format: 'kelvoran-diary', version: 1, days: { [dayBefore(TODAY, 5)]: { meals: [lunch] }, '2026-13-01': { meals: [] } } }, /"2026-13-01" is no date/],
    [{ format: 'kelvoran-diary', version: 1, days: { [dayBefore(TODAY, 5)]: { meals: [{ ...lunch, id: 'y', revision: 1 }, { id: 'z', revision: 1, name: 'x', items: [{ index: 1.5, amount: 'g' }] }] } } }, /not all readable/],
  ]) {
    assert.throws(() => target.import(bad), message);
    assert.deepEqual(target.export(), before, 'nothing changed');
  }
});

// The list's changes as the site holds them; the edition as the build wrote it into the page.
const listChanges = () => readChanges(readFileSync(join(siteDir, 'changed_records.tsv'), 'utf8'));
const EDITION = foodFacts.edition;
// An edition-1 day as the page kept it before it kept editions: Eggnog (417, now 419), Dried
// Buttermilk (416, since left the list), Apple Pie (827, kept) and an item as text.
const FIRST_EDITION_DAY = JSON.stringify({ meals: [{ id: 'm', revision: 3, name: 'Lunch', items: [
  { id: 'a', index: 417, amount: '200' }, { id: 'b', index: 416, amount: '30' }, { id: 'c', index: 827, amount: '150g' }, { id: 'd', text: '1 banana' }] }] });

test('diary: days, links and exports of an older edition are read through the list\'s changes', () => {
  assert.ok(EDITION >= 2, 'the list has changed since the first edition');
  const changes = listChanges();
  for (const [index, from, to, expected] of [
    [417, 1, 2, { index: 419 }], // moved by one within its category: the record it held is now there
    [416, 1, 2, { gone: 'Milk&DairyProducts,Dried Buttermilk,100g,387 cal,1625 kJ' }],
    [827, 1, 2, { index: 827 }], // not listed: the same record
    [417, 2, 2, { index: 417 }], // of the list's own edition
  ]) assert.deepEqual(followIndex(changes, index, from, to), expected, `${index} from edition ${from}`);

  const storage = new MemoryStorage();
  storage.setItem(Diary.keyOf(TODAY), FIRST_EDITION_DAY);
  const retired = (item, record) => ({ id: item.id, text: `${item.amount} g ${record.split(',')[1]}`, gone: record });
  const diary = new Diary(storage, { edition: EDITION, retired });
  assert.equal(diary.keepsOlder(), true);
  assert.throws(() => diary.addMeal(TODAY, 'Dinner'), EditionError, 'not written over before its changes are read');
  diary.changes = changes;
  const expected = [{ id: 'a', index: 419, amount: '200' }, { id: 'b', text: '30 g Dried Buttermilk', gone: 'Milk&DairyProducts,Dried Buttermilk,100g,387 cal,1625 kJ' },
    { id: 'c', index: 827, amount: '150g' }, { id: 'd', text: '1 banana' }];
  assert.deepEqual(diary.meals(TODAY)[0].items, expected);
  diary.upgradeKept();
  assert.equal(JSON.parse(storage.getItem(Diary.keyOf(TODAY))).edition, EDITION, 'kept anew in the list\'s edition');
  assert.equal(diary.keepsOlder(), false);
  assert.deepEqual(new Diary(storage, { edition: EDITION }).meals(TODAY)[0].items, expected, 'read as it is now, without the changes');
  assert.equal(diary.export().edition, EDITION);

  // An export of the first edition is read the same way; one of a newer edition is refused.
  const fresh = new Diary(new MemoryStorage(), { edition: EDITION, retired });
  fresh.changes = changes;
  fresh.import({ format: 'kelvoran-diary', version: 1, days: { [TODAY]: JSON.parse(FIRST_EDITION_DAY) } });
  assert.deepEqual(fresh.meals(TODAY)[0].items, expected);
  assert.throws(() => fresh.import({ format: 'kelvoran-diary', version: 1, edition: EDITION + 1, days: {} }), /edition \d+ of the food list; this page has edition/);
  // A day a newer page kept is not written over by an older one.
  storage.setItem(Diary.keyOf(dayBefore(TODAY)), JSON.stringify({ edition: EDITION + 1, meals: [] }));
  assert.throws(() => diary.addMeal(dayBefore(TODAY), 'Lunch'), /newer version of this page/);
});

test('diary: dates, the meal of the hour, CSV fields', () => {
  for (const [text, valid] of [['2026-06-15', true], ['2028-02-29', true], ['2026-02-29', false], ['2026-6-15', false], ['2026-06-15x', false], [20260615, false]]) {
    assert.equal(isDateKey(text), valid, String(text));
  }
  for (const [from, days, to] of [['2026-12-31', 1, '2027-01-01'], ['2026-03-01', -1, '2026-02-28'], ['2026-03-29', 1, '2026-03-30'], ['2026-10-25', -7, '2026-10-18']]) {
    assert.equal(addDays(from, days), to, `${from} ${days}`);
  }
  for (const [hour, minute, name] of [[0, 0, 'Breakfast'], [10, 29, 'Breakfast'], [10, 30, 'Lunch'], [14, 59, 'Lunch'], [15, 0, 'Dinner'], [21, 0, 'Snacks']]) {
    assert.equal(mealNameAt(new Date(2026, 5, 15, hour, minute)), name, `${hour}:${minute}`);
  }
  assert.equal(csvLine(['Dinner, late', 'say "hi"', 'two\nlines', '=1+1', '-3', 'plain', 42, '']), '"Dinner, late","say ""hi""","two\nlines",\'=1+1,\'-3,plain,42,');
});

test('typing apple ranks at every keystroke, Apples first and marked; exact gives the library\'s rows in table order', async (t) => {
  const { page } = await openPage(t);
  const [exact] = nativeAnswers([{ kind: 'find', start: 0, text: 'apple' }]);
  assert.equal(await page.inputValue('#sort'), '', 'the sort starts at best match');
  assert.equal(await page.textContent('#sort option:checked'), 'Best match');
  await page.locator('#query').pressSequentially('app');
  await assertFirstRows(page, ranked('app'), 'app');
  await page.locator('#query').pressSequentially('le');
  const apple = ranked('apple');
  await assertFirstRows(page, apple, 'apple');
  assert.equal(await countText(page), `${apple.length} foods found`);
  assert.equal(await page.textContent('#rows tr:first-child .name'), 'Apples');
  assert.deepEqual(await marked(page, '#rows tr:first-child .name mark'), ['Apples']);
  assert.deepEqual(await marked(page, '#rows tr[data-index="826"] .name mark'), ['Apple'], 'Apple Crumble: the word matched');
  assert.equal(await page.isVisible('#unknown-words'), false);
  // The rows the library lists by resuming, as `kelvoran find apple --exact` does.
  const listed = [];
  for (let start = 0; ;) {
    const [answer] = nativeAnswers([{ kind: 'find', start, text: 'apple' }]);
    if (answer === 'NOT FOUND!') break;
    listed.push(Number(answer.slice(0, answer.indexOf('-'))));
    start = listed.at(-1) + 1;
  }
  assert.equal(exact.startsWith(`${listed[0]}-`), true);
  await page.check('#exact');
  await assertFirstRows(page, listed, 'exact: the library\'s rows');
  assert.equal(await page.textContent('#sort option:checked'), 'Table order', 'exact does not rank');
  assert.deepEqual(await marked(page, '#rows mark'), []);
  const firstCells = () => page.$$eval('#rows tr:first-child td', (cells) => cells.slice(0, 3).map((cell) => cell.textContent));
  assert.deepEqual(await firstCells(), ['CannedFruit', 'Applesauce', '100g']);
  // Narrow screens hide the category and portion columns: the food's cell then says them, written
  // into the rows drawn once the window narrows.
  await page.setViewportSize({ width: 360, height: 800 });
  await page.waitForFunction(() => document.querySelector('#rows tr td.food .narrow-only').textContent !== '');
  assert.deepEqual(await firstCells(), ['CannedFruit', 'Applesauce' + 'CannedFruit · 100g', '100g']);
});

test('a typo finds its food first, words no food holds are named, as is a search no food holds whole; all terms keep table order', async (t) => {
  const { page } = await openPage(t);
  await type(page, 'bannana');
  assert.equal(await page.textContent('#rows tr:first-child .name'), 'Bananas');
  assert.deepEqual(await marked(page, '#rows tr:first-child .name mark'), ['Bananas'], 'a typo match is marked too');
  await assertFirstRows(page, ranked('bannana'), 'bannana');
  await type(page, 'apple zzq');
  assert.equal(await page.textContent('#unknown-words'), 'No food holds: zzq');
  assert.equal(await page.isVisible('#unknown-words'), true);
  await assertFirstRows(page, ranked('apple zzq'), 'the other words still answer');
  await page.waitForFunction(() => document.getElementById('count-announcement').textContent.endsWith('No food holds: zzq'));
  // Each word is held by some record, but none holds both: said, so that the cheeses are not taken for the food.
  await type(page, 'grilled cheese');
  assert.equal(await page.textContent('#unknown-words'), 'No food holds every word: the foods shown hold some of them');
  await type(page, 'cheese');
  assert.equal(await page.isVisible('#unknown-words'), false);
  await page.check('#terms-mode');
  assert.equal(await page.isVisible('#unknown-words'), false, 'terms are not ranked');
  await type(page, 'juice; apple');
  const shown = await shownIndices(page);
  assert.deepEqual(shown, [...shown].sort((a, b) => a - b));
  assert.deepEqual(await marked(page, '#rows tr:first-child .name mark'), ['Apple'], 'terms are marked');
  assert.deepEqual(await marked(page, '#rows tr:first-child td.category mark'), ['Juice']);
});

test('typing apple shows the rows `kelvoran find apple --json` prints, field by field', async (t) => {
  const { page } = await openPage(t);
  const printed = execFileSync(cli, ['find', 'apple', '--json'], { encoding: 'utf8' }).trim().split('\n').map((line) => JSON.parse(line));
  await type(page, 'apple');
  assert.ok(printed.length > 20);
  await page.waitForFunction((all) => document.querySelectorAll('#rows tr').length >= all, printed.length); // the rows after those in view come soon
  const shown = await page.$$eval('#rows tr', (rows) => rows.map((row) => ({
    index: Number(row.dataset.index),
    category: row.querySelector('td.category').textContent,
    food: row.querySelector('td.food .name').textContent,
    portion: row.querySelector('td.portion').textContent,
    kcal: Number(row.querySelector('td.kcal .figure').textContent),
    kJ: Number(row.querySelector('td.kj').textContent),
  })));
  assert.ok(printed.length > 20);
  // Every record the command lists, in whichever order it lists them, is a row with the same fields.
  const rows = new Map(shown.map((row) => [row.index, row]));
  for (const record of printed) {
    const { index, category, food, portion, kcal, kJ } = record;
    assert.deepEqual(rows.get(index), { index, category, food, portion, kcal, kJ });
  }
});

test('rosti and RÖSTI find Rösti; exact RÖSTI too, exact rosti does not', async (t) => {
  const { page } = await openPage(t);
  for (const text of ['rosti', 'RÖSTI']) {
    await type(page, text);
    assert.ok((await page.$$eval('#rows td.food .name', (cells) => cells.map((c) => c.textContent))).includes('Rösti'), text);
  }
  await page.check('#exact');
  assert.deepEqual(await shownIndices(page), [154]);
  await type(page, 'rosti');
  assert.equal((await shownIndices(page)).includes(154), false, 'exact: o is no ö');
});

test('two terms: the records holding both, shown as chips', async (t) => {
  const { page } = await openPage(t);
  await page.check('#terms-mode');
  await type(page, 'apple; juice');
  const [{ indices: expected }] = nativeAnswers([{ kind: 'search-terms', start: 0, text: 'apple;juice;' }]);
  assert.ok(expected.length > 1);
  assert.deepEqual(await shownIndices(page), expected);
  assert.deepEqual(await page.$$eval('#terms li', (chips) => chips.map((chip) => chip.textContent)), ['apple', 'juice']);
  await page.check('#exact');
  const [exactFirst] = nativeAnswers([{ kind: 'filter', start: 0, text: 'apple;juice;' }]);
  assert.equal((await shownIndices(page))[0], Number(exactFirst.slice(0, exactFirst.indexOf('-'))));
});

test('a category: its records only, the labels from the module\'s catalogue', async (t) => {
  const { page } = await openPage(t);
  const options = await page.$$eval('#category option', (list) => list.map((option) => option.textContent));
  assert.equal(options.length, 45);
  assert.equal(options[0], 'All categories');
  assert.equal(options[2], 'Fruits');
  await page.selectOption('#category', { label: 'Fruits' });
  assert.equal(await countText(page), '54 foods in Fruits');
  await type(page, 'apple');
  assert.deepEqual(await shownIndices(page), ranked('apple', 29).filter((index) => index <= 82));
  assert.match(await countText(page), / found in Fruits$/);
});

test('the amount column shows what `kelvoran find --amount --json` prints: converted at a density, none without', async (t) => {
  const { page } = await openPage(t);
  const kinds = new Set();
  // A volume of a food given per 100 g takes the food's own measure (record 74 has a cup): the page
  // reads the servings once an amount is typed and draws the rows again.
  for (const [text, amount] of [['syrup', '30g'], ['juice', '250g'], ['apple', '1,5 kg'], ['apple', '330 ml']]) {
    const printed = execFileSync(cli, ['find', text, '--amount', amount, '--json'], { encoding: 'utf8' }).trim().split('\n').map((line) => JSON.parse(line));
    await type(page, text);
    await page.fill('#amount', amount);
    if (amount === '330 ml') await page.waitForFunction(() => document.querySelector('#rows tr[data-index="74"] td.for-amount')?.firstChild.textContent !== '–');
    const shown = new Map(await page.$$eval('#rows tr', (rows) => rows.map((row) => [Number(row.dataset.index),
      [...row.querySelectorAll('td.for-amount')].map((cell) => cell.firstChild.textContent)])));
    let compared = 0;
    for (const { index, portion, amount_kcal: kcal, amount_kJ: kJ } of printed) {
      if (!shown.has(index)) continue;
      assert.deepEqual(shown.get(index), kcal === null ? ['–', '–'] : [String(kcal), String(kJ)], `${text} ${amount}: ${index}`);
      kinds.add(`${portion} ${kcal === null ? 'none' : 'figure'}`);
      ++compared;
    }
    assert.ok(compared >= 5, `${text} ${amount}: ${compared} rows compared`);
    if (text === 'syrup') assert.deepEqual(shown.get(1866), ['78', '328'], 'Maple Syrup, per 100 ml, at its density');
  }
  // Rows of both portions, with a figure and with none, were compared.
  assert.deepEqual([...kinds].sort(), ['100g figure', '100g none', '100ml figure', '100ml none']);
});

test('250 g scales the figures; rows given per 100 ml show none', async (t) => {
  const { page } = await openPage(t);
  await type(page, 'apple');
  await page.fill('#amount', '250');
  const cells = async (index) => page.$$eval(`#rows tr[data-index="${index}"] td.for-amount`, (list) => list.map((cell) => cell.firstChild.textContent));
  assert.deepEqual(await cells(29), ['130', '545']); // Apples: 52 kcal, 218 kJ per 100 g
  assert.deepEqual(await cells(1043), ['–', '–']); // Apple Juice, per 100 ml
  assert.match(await page.textContent('#amount-note'), /per 100 ml show no figure for a mass/);
  assert.match(await page.textContent('th.for-amount'), /in 250 g/);
  await page.selectOption('#amount-unit', 'ml');
  assert.deepEqual(await cells(1043), ['115', '483']); // 46 kcal, 193 kJ per 100 ml
  await page.fill('#amount', '0.33');
  await page.selectOption('#amount-unit', 'l');
  assert.deepEqual(await cells(1043), ['152', '637']); // half up: 151.8 and 636.9
  assert.deepEqual(await cells(29), ['–', '–']);
  // The box takes what amount() takes, its own unit over the menu's, and a decimal comma.
  await page.selectOption('#amount-unit', 'g');
  for (const [text, apples, juice] of [['250g', '130', '–'], ['250 g', '130', '–'], [' 250 ML ', '–', '115'], ['0,25 kg', '130', '–'], ['100,5', '52', '–']]) {
    await page.fill('#amount', text);
    assert.deepEqual([(await cells(29))[0], (await cells(1043))[0]], [apples, juice], text);
    assert.equal(await page.isDisabled('#amount-unit'), /[a-z]/i.test(text), `${text}: the menu's unit is set aside for the box's own`);
  }
  assert.equal(await page.inputValue('#amount-unit'), 'g', 'the chosen unit comes back');
  for (const bad of ['-3', '0', '1e3', '1.1234567', 'a lot', '1,5,0', '250 gg']) {
    await page.fill('#amount', bad);
    assert.match(await page.textContent('#amount-note'), /Enter an amount above 0/, bad);
    assert.equal(await page.isVisible('th.for-amount'), false, bad);
  }
});

test('the empty box lists every food: a screenful drawn at once, more on scrolling; End and Home draw the list\'s ends', async (t) => {
  const { page } = await openPage(t);
  assert.equal(await countText(page), `${foodFacts.food_count} foods`);
  assert.match(await page.title(), new RegExp(` ${foodFacts.food_count} foods$`), 'the title names the size of the list');
  assert.match(await page.textContent('.tagline'), new RegExp(`^Energy of ${foodFacts.food_count} foods`));
  await page.waitForFunction(() => document.querySelectorAll('#rows tr').length >= 900 / 40);
  const shown = await shownIndices(page);
  const first = shown.length;
  assert.ok(first < 100, `${first} rows drawn for a 900 px window`);
  assert.deepEqual(shown, Array.from({ length: first }, (_, i) => i));
  await page.locator('#show-more').scrollIntoViewIfNeeded();
  await page.waitForFunction((drawn) => document.querySelectorAll('#rows tr').length > drawn, first);
  await page.focus('#rows tr:first-child');
  // End: the list's last rows, not every row before them.
  await page.keyboard.press('End');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), String(foodFacts.last_food_index));
  // Rows before them come in as the page idles: what is drawn and what the button says are read at once.
  const [end, earlier] = await page.evaluate(() => [[...document.querySelectorAll('#rows tr')].map((row) => Number(row.dataset.index)),
    document.getElementById('show-earlier').textContent]);
  assert.ok(end.length < 4 * first, `${end.length} rows drawn at the end`);
  assert.deepEqual(end, Array.from({ length: end.length }, (_, i) => foodFacts.food_count - end.length + i), 'the last rows, in order');
  assert.equal(await page.isVisible('#show-more'), false);
  assert.match(earlier, new RegExp(`^Show \\d+ earlier of ${end[0]} before$`));
  // Up past the first row drawn draws the ones before it.
  await page.focus(`#rows tr[data-index="${end[0]}"]`);
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), String(end[0] - 1));
  await page.keyboard.press('Home');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '0');
  assert.equal(await page.isVisible('#show-earlier'), false);
  // Past the first hundred rows the module is asked for more: still every food in order.
  while ((await shownIndices(page)).length <= 250) await page.click('#show-more');
  const many = await shownIndices(page);
  assert.deepEqual(many, Array.from({ length: many.length }, (_, i) => i));
  // And so for a ranked answer: its rows past the first hundred in the search's order.
  await type(page, 'c');
  while ((await shownIndices(page)).length <= 250) await page.click('#show-more');
  const ranks = await shownIndices(page);
  assert.deepEqual(ranks, ranked('c').slice(0, ranks.length));
  // A new search starts again from a screenful.
  await type(page, 'pie');
  assert.ok((await shownIndices(page)).length <= first);
});

test('sorting by name and by energy, from the menu and the column heads; best match again', async (t) => {
  const { page } = await openPage(t);
  await type(page, 'pie');
  const best = await shownIndices(page);
  await page.selectOption('#sort', 'name-desc');
  const descending = await page.$$eval('#rows td.food .name', (cells) => cells.map((cell) => cell.textContent));
  assert.deepEqual(descending, [...descending].sort((a, b) => b.localeCompare(a, 'en', { sensitivity: 'base', numeric: true })));
  assert.equal(await page.getAttribute('th.food', 'aria-sort'), 'descending');
  await page.selectOption('#sort', 'table');
  const table = await shownIndices(page);
  assert.deepEqual(table, [...table].sort((a, b) => a - b));
  await page.selectOption('#sort', '');
  // The same order again; how many rows are drawn yet depends on when the list's end came into view.
  const again = await shownIndices(page);
  const drawn = Math.min(again.length, best.length);
  assert.ok(drawn >= Math.min(best.length, 20), `${drawn} rows drawn`);
  assert.deepEqual(again.slice(0, drawn), best.slice(0, drawn));
  await page.click('#sort-energy');
  assert.equal(await page.inputValue('#sort'), 'energy-desc', 'the menu follows the heads');
  const kcal = await page.$$eval('#rows td.kcal .figure', (cells) => cells.map((cell) => Number(cell.textContent)));
  assert.deepEqual(kcal, [...kcal].sort((a, b) => b - a));
  assert.equal(await page.getAttribute('th.kcal', 'aria-sort'), 'descending');
  await page.click('#sort-name');
  const names = await page.$$eval('#rows td.food .name', (cells) => cells.map((cell) => cell.textContent));
  assert.deepEqual(names, [...names].sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base', numeric: true })));
  assert.equal(await page.getAttribute('th.food', 'aria-sort'), 'ascending');
});

test('keyboard: / focuses the search from anything that takes no text; arrows, Enter, typing and Ctrl+C on rows', async (t) => {
  const { page } = await openPage(t);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await type(page, 'apple');
  for (const from of ['h1', '#exact', '#category', '#sort-name']) {
    if (from === 'h1') await page.click(from);
    else await page.focus(from);
    await page.keyboard.press('/');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'query', from);
    assert.equal(await page.inputValue('#query'), 'apple', `${from}: the / is no text`);
  }
  await page.selectOption('#sort', 'table');
  await page.focus('#query');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '6');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Amount of Canned Crushed Pineapple (Lunch, item 1)', 'Enter adds the row to the plate');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '6', 'Enter in the amount goes back to the row');
  await page.keyboard.press('Control+C');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Canned Crushed Pineapple (CannedFruit): 53 kcal, 223 kJ per 100 g');
  await page.keyboard.press('s');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'query');
  assert.equal(await page.inputValue('#query'), 'apples');
  await assertFirstRows(page, ranked('apples').sort((a, b) => a - b), 'apples, in table order as chosen');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Backspace');
  assert.equal(await page.inputValue('#query'), 'apple');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'query');
});

test('the count is announced once typing pauses, not at every keystroke', async (t) => {
  const { page } = await openPage(t);
  await page.evaluate(() => {
    window.announced = [];
    new MutationObserver(() => window.announced.push(document.getElementById('count-announcement').textContent))
      .observe(document.getElementById('count-announcement'), { childList: true, characterData: true, subtree: true });
  });
  await page.locator('#query').pressSequentially('pineapple', { delay: 30 });
  assert.deepEqual(await page.evaluate(() => window.announced), [], 'nothing while typing');
  await page.waitForFunction(() => window.announced.length > 0);
  await page.waitForTimeout(300);
  assert.deepEqual(await page.evaluate(() => window.announced), [await countText(page)]);
  assert.equal(await page.getAttribute('#count-announcement', 'aria-live'), 'polite');
  await page.check('#exact');
  await page.waitForFunction(() => window.announced.length === 2);
});

test('the address holds the controls: restored on reload and on back and forward, other parameters kept', async (t) => {
  const { page } = await openPage(t);
  await page.goto(`${address}?day=${dayBefore(TODAY)}`);
  await page.waitForSelector('html[data-ready="true"]');
  assert.equal(await page.textContent('#day-label'), 'Yesterday');
  await type(page, 'apple');
  await page.waitForTimeout(800); // the pause closes the typing's history entry
  await page.check('#exact');
  await page.selectOption('#category', { label: 'Fruits' });
  await page.fill('#amount', '1,5');
  await page.selectOption('#amount-unit', 'kg');
  await page.click('#sort-energy');
  const wanted = { day: dayBefore(TODAY), q: 'apple', exact: '1', category: 'Fruits', amount: '1,5', unit: 'kg', sort: 'energy-desc' };
  const parameters = async () => Object.fromEntries(new URL(page.url()).searchParams);
  assert.deepEqual(await parameters(), wanted);
  const shown = await shownIndices(page);
  const heading = await page.textContent('th.for-amount');

  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.equal(await page.inputValue('#query'), 'apple');
  assert.equal(await page.inputValue('#day'), dayBefore(TODAY), 'the day shown too');
  assert.equal(await page.isChecked('#exact'), true);
  assert.equal(await page.inputValue('#amount'), '1,5');
  assert.deepEqual(await shownIndices(page), shown);
  assert.equal(await page.textContent('th.for-amount'), heading);
  assert.equal(await page.getAttribute('th.kcal', 'aria-sort'), 'descending');

  // Back: before the sort, the unit, the amount, the category, exact; then the whole typed word at once.
  for (const gone of ['sort', 'unit', 'amount', 'category', 'exact']) {
    await page.goBack();
    delete wanted[gone];
    assert.deepEqual(await parameters(), wanted, `back past ${gone}`);
  }
  assert.equal(await page.isChecked('#exact'), false);
  assert.equal(await page.inputValue('#category'), '');
  await assertFirstRows(page, ranked('apple'), 'back at the typed word');
  await page.goBack();
  assert.equal(await page.inputValue('#query'), '');
  assert.equal(await countText(page), `${foodFacts.food_count} foods`);
  await page.goForward();
  assert.equal(await page.inputValue('#query'), 'apple');
});

// The plate as the page shows it: each item's food, amount and energy, and the total.
const plateShown = (page) => page.evaluate(() => ({
  items: [...document.querySelectorAll('#meals .plate-items li')].map((li) => [
    li.querySelector('.plate-food').textContent, li.querySelector('.plate-amount').value, li.querySelector('.plate-energy').textContent]),
  total: `${document.getElementById('plate-kcal').textContent} kcal · ${document.getElementById('plate-kj').textContent} kJ`,
}));
// What `kelvoran sum --json` gives for the items: the command and the page sum by the same C++.
function commandSum(items) {
  const printed = JSON.parse(execFileSync(cli, ['sum', ...items, '--json'], { encoding: 'utf8' }));
  return { energies: printed.items.map((item) => `${item.kcal} kcal · ${item.kJ} kJ`), total: `${printed.total.kcal} kcal · ${printed.total.kJ} kJ` };
}

test('the plate by keyboard alone: Enter adds a result with its amount focused, amounts change, items go, the total is the command\'s', async (t) => {
  const { page } = await openPage(t);
  assert.equal(await page.textContent('#plate-kcal'), '0');
  await type(page, 'apple pie');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '827');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Amount of Apple Pie (Lunch, item 1)', 'a first food starts the meal of the hour');
  assert.equal(await page.inputValue('#meals .plate-items li:first-child .plate-amount'), '100 g', 'the record\'s own portion to start with');
  await page.keyboard.type('150'); // replaces the selected 100 g; a bare number is in the record's unit
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '827', 'back at the row');
  await type(page, 'maple syrup');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.keyboard.type('30 g'); // per 100 ml: converted at the syrup's density
  await type(page, 'pineapple');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.keyboard.type('1,5');
  await page.keyboard.press('Escape');
  let expected = commandSum(['150g 827', '30g 1866', '1.5g 113']);
  assert.deepEqual(await plateShown(page), {
    items: [['Apple Pie', '150', expected.energies[0]], ['Maple Syrup', '30 g', expected.energies[1]], ['Pineapple', '1,5', expected.energies[2]]],
    total: expected.total,
  });
  assert.match(await page.textContent('#meals .plate-items li:nth-child(2) .plate-note'), /^= 22\.556391 ml at 1\.33 g\/ml$/);
  assert.equal(await page.textContent('#plate-chart title'), "Share of the day's energy: Lunch 100%");
  assert.equal(await page.textContent('.meal .meal-total'), expected.total, 'the meal\'s total');

  // A bad amount is named and left out of the total; Tab reaches the remove button.
  await page.focus('#meals .plate-items li:nth-child(3) .plate-amount');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('lots');
  assert.equal(await page.textContent('#meals .plate-items li:nth-child(3) .plate-note'), 'Type an amount, such as 150, 150 g, 0,5 l, 2 slices or 1 cup.');
  assert.equal(await page.textContent('#plate-missing'), '(1 of 3 not counted)');
  expected = commandSum(['150g 827', '30g 1866']);
  assert.equal((await plateShown(page)).total, expected.total);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Remove Pineapple (Lunch, item 3)');
  await page.keyboard.press('Enter');
  await page.focus('#meals .plate-items li:first-child .plate-remove');
  await page.keyboard.press('Enter');
  assert.deepEqual(await plateShown(page), { items: [['Maple Syrup', '30 g', commandSum(['30g 1866']).energies[0]]], total: commandSum(['30g 1866']).total });
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Amount of Maple Syrup (Lunch, item 1)', 'focus stays on the plate');
  assert.equal(await page.textContent('#plate-missing'), '');
  // The + of a row adds it too, with the search's amount where it is of the record's kind.
  await page.fill('#amount', '250');
  await page.click('#rows tr[data-index="113"] .add-button');
  assert.equal(await page.inputValue('#meals .plate-items li:nth-child(2) .plate-amount'), '250 g');
  assert.equal((await plateShown(page)).total, commandSum(['30g 1866', '250g 113']).total);
});

// The diary's meals of a day as the page shows them: name, total, items.
const mealsShown = (page) => page.$$eval('#meals .meal', (sections) => sections.map((section) => ({
  name: section.querySelector('.meal-name').value,
  total: section.querySelector('.meal-total').textContent,
  items: [...section.querySelectorAll('.plate-items li')].map((li) => [li.querySelector('.plate-food').textContent, li.querySelector('.plate-amount').value]),
})));

test('the plate offers each food\'s servings beside its amount and takes them as the command does; the address keeps them', async (t) => {
  const context = await newContext();
  t.after(() => context.close());
  const page = await openIn(t, context, `?plate=${encodeURIComponent('2129:2 slices')}&plate=${encodeURIComponent('86:1 medium')}`);
  // The servings load once the plate shows an item, and the plate is drawn again with them.
  const expected = commandSum(['2 slices 2129', '1 medium 86']);
  await page.waitForFunction((total) => document.querySelector('.meal .meal-total')?.textContent === total, expected.total);
  const offered = await page.$eval('#meals .plate-items li:first-child .plate-amount', (input) => [...(input.list?.options ?? [])].map((option) => option.value));
  assert.ok(offered.includes('1 slice'), JSON.stringify(offered));
  const share = new URL(await page.getAttribute('.meal .meal-share', 'href'), address);
  assert.deepEqual(share.searchParams.getAll('plate'), ['2129:2 slices', '86:1 medium']);

  // The everyday servings of the shared table, given as people say them: each its record and energy.
  const everyday = amountTable().filter((row) => row.kind === 'item');
  await page.goto(`${address}?${everyday.map((row) => `plate=${encodeURIComponent(row.text)}`).join('&')}`);
  await page.waitForSelector('html[data-ready="true"]');
  const summed = commandSum(everyday.map((row) => row.text));
  const shown = (await mealsShown(page)).at(-1);
  assert.equal(shown.total, summed.total);
  assert.deepEqual(await page.$$eval('.meal:last-child .plate-energy', (cells) => cells.map((cell) => cell.textContent)), summed.energies);
  assert.deepEqual(await page.$$eval('.meal:last-child .plate-items li', (items) => items.map((li) => li.querySelector('.plate-food').textContent)),
    everyday.map((row) => nativeFood(Number(row.index))));
});

// A record's food name as the command gives it.
const nativeFood = (index) => JSON.parse(execFileSync(cli, ['get', String(index), '--json'], { encoding: 'utf8' })).food;

test('a shared link opens as a new meal beside the meals kept, and says so; a reload does not add it again', async (t) => {
  const context = await newContext();
  t.after(() => context.close());
  // The plate kept before there were days becomes a meal of today.
  await context.addInitScript(() => { if (!sessionStorage.getItem('seeded')) { sessionStorage.setItem('seeded', '1'); localStorage.setItem('kelvoran-plate', JSON.stringify(['86:120g'])); } });
  const page = await openIn(t, context);
  assert.deepEqual(await mealsShown(page), [{ name: 'Lunch', total: commandSum(['120g 86']).total, items: [['Bananas', '120g']] }]);
  assert.equal(await page.evaluate(() => localStorage.getItem('kelvoran-plate')), null, 'taken into the diary');

  // A shared link may give items as the command takes them: each becomes its record and amount.
  await page.goto(`${address}?q=pie&plate=827:150g&plate=${encodeURIComponent('330 ml coca cola')}&plate=zzzz+100g`);
  await page.waitForSelector('html[data-ready="true"]');
  const shared = commandSum(['150g 827', '330 ml coca cola']);
  const kept = await mealsShown(page);
  assert.deepEqual(kept.map(({ name, items }) => ({ name, items })), [
    { name: 'Lunch', items: [['Bananas', '120g']] },
    { name: 'Shared meal', items: [['Apple Pie', '150g'], ['Coca-Cola', '330 ml'], ['zzzz 100g', 'zzzz 100g']] },
  ]);
  assert.equal(kept[1].total, `${shared.total} (1 not counted)`);
  assert.equal((await plateShown(page)).total, commandSum(['120g 86', '150g 827', '330 ml coca cola']).total, 'the day\'s total, summed once');
  assert.equal(await page.textContent('#diary-note'), 'The shared link\'s 3 items were added to today as a new meal, "Shared meal", beside the meal kept.');
  assert.equal(await page.textContent('#meals .meal:nth-child(2) li:nth-child(3) .plate-note'), "no food found for 'zzzz'");
  assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), { q: 'pie' }, 'the plate is taken in once; the search stays');
  // The meal's own link is the same plate again.
  const link = new URL(await page.getAttribute('#meals .meal:nth-child(2) .meal-share', 'href'), page.url());
  assert.deepEqual(link.searchParams.getAll('plate'), ['827:150g', '1281:330 ml', 'zzzz 100g']);

  await page.waitForLoadState('networkidle'); // the icon, which a reload would cancel
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.deepEqual((await mealsShown(page)).map(({ name }) => name), ['Lunch', 'Shared meal']);
  assert.equal(await page.isVisible('#diary-note'), false, 'said once');
});

test('a diary and links of the first edition open as the same foods; a food since gone says so', async (t) => {
  const context = await newContext();
  t.after(() => context.close());
  await context.addInitScript(([key, day]) => { if (!sessionStorage.getItem('seeded')) { sessionStorage.setItem('seeded', '1'); localStorage.setItem(key, day); } },
    [Diary.keyOf(TODAY), FIRST_EDITION_DAY]);
  const page = await openIn(t, context);
  assert.equal(await page.getAttribute('html', 'data-food-edition'), String(EDITION));
  const [lunch] = await mealsShown(page);
  assert.deepEqual([lunch.items[0], lunch.items[2]], [['Eggnog', '200'], ['Apple Pie', '150g']], 'Eggnog followed to its new index');
  assert.equal(lunch.items[1][1], '30 g Dried Buttermilk', 'the food gone from the list, as its amount and name');
  assert.match(await page.textContent('#meals .meal li:nth-child(2) .plate-note'), /^Dried Buttermilk is no longer in the food list: read by its name\./);
  assert.equal(await page.evaluate((key) => JSON.parse(localStorage.getItem(key)).edition, Diary.keyOf(TODAY)), EDITION, 'kept anew in the list\'s edition');
  // A link of the first edition (it names none) and one of this edition: 417 is Eggnog, then Egg White.
  await page.goto(`${address}?plate=417:100ml`);
  await page.waitForSelector('html[data-ready="true"]');
  await page.goto(`${address}?plate=417:50g&edition=${EDITION}`);
  await page.waitForSelector('html[data-ready="true"]');
  const meals = await mealsShown(page);
  assert.deepEqual(meals.slice(1).map(({ items }) => items), [[['Eggnog', '100ml']], [['Egg White', '50g']]]);
  const link = new URL(await page.getAttribute('#meals .meal:nth-child(3) .meal-share', 'href'), page.url());
  assert.deepEqual([link.searchParams.getAll('plate'), link.searchParams.get('edition')], [['417:50g'], String(EDITION)], 'a link names its edition');
});

test('a day of three meals is kept across reloads and in a new tab; other days, a copy to today, the seven days\' chart', async (t) => {
  const context = await newContext();
  t.after(() => context.close());
  const page = await openIn(t, context);
  // Breakfast yesterday, by keyboard.
  await page.click('#day-previous');
  assert.equal(await page.textContent('#day-label'), 'Yesterday');
  await page.fill('#new-meal-name', 'Breakfast');
  await page.press('#new-meal-name', 'Enter');
  await type(page, 'bananas');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.keyboard.type('120');
  await page.keyboard.press('Enter');
  await page.click('#day-next');
  assert.equal(await page.textContent('#day-label'), 'Today');
  assert.deepEqual(await mealsShown(page), [], 'today is another day');
  // Today: breakfast copied from yesterday, then lunch and a meal of the person's own name.
  await page.click('#day-previous');
  await page.click('#meals .meal .meal-copy');
  assert.equal(await page.textContent('#diary-note'), '"Breakfast" was copied to today.');
  await page.click('#day-today');
  for (const [meal, food, amount] of [['Lunch', 'apple pie', '150 g'], ['Late snack', 'coca cola', '330 ml']]) {
    await page.fill('#new-meal-name', meal);
    await page.click('#add-meal');
    await type(page, food);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.keyboard.type(amount);
    await page.keyboard.press('Enter');
  }
  // A food goes to the meal chosen.
  await page.selectOption('#meal-target', { label: 'Lunch' });
  await type(page, 'maple syrup');
  await page.click('#rows tr:first-child .add-button');
  await page.keyboard.type('30 g');
  const meals = [
    { name: 'Breakfast', items: [['Bananas', '120']], sums: ['120g 86'] },
    { name: 'Lunch', items: [['Apple Pie', '150 g'], ['Maple Syrup', '30 g']], sums: ['150g 827', '30g 1866'] },
    { name: 'Late snack', items: [['Coca-Cola', '330 ml']], sums: ['330ml 1281'] },
  ];
  const wanted = meals.map(({ name, items, sums }) => ({ name, total: commandSum(sums).total, items }));
  const day = commandSum(meals.flatMap(({ sums }) => sums));
  assert.deepEqual(await mealsShown(page), wanted);
  assert.equal((await plateShown(page)).total, day.total);
  assert.match(await page.textContent('#plate-chart title'), /^Share of the day's energy: Breakfast \d+%, Lunch \d+%, Late snack \d+%$/);
  // The seven days to today: yesterday's breakfast and today's total, from the module.
  const week = await page.textContent('#week-chart title');
  assert.match(week, new RegExp(`Sunday, June 14 ${commandSum(['120g 86']).total.split(' · ')[0]}, Monday, June 15 ${day.total.split(' · ')[0]}$`));
  assert.equal(await page.$$eval('#week-chart rect', (bars) => bars.length), 7);
  // Totals reach a screen reader once typing pauses.
  await page.waitForFunction(() => document.getElementById('plate-announcement').textContent.startsWith('Today: 4 items'));
  assert.match(await page.textContent('#plate-announcement'), /Breakfast \d+ kcal, Lunch \d+ kcal, Late snack \d+ kcal$/);

  await page.waitForLoadState('networkidle');
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.deepEqual(await mealsShown(page), wanted, 'after a reload');
  const other = await openIn(t, context);
  assert.deepEqual(await mealsShown(other), wanted, 'in a new tab');
  await other.click('#day-previous');
  assert.deepEqual(await mealsShown(other), [wanted[0]], 'yesterday keeps its own breakfast');
  // A removed meal goes from every day it is not copied to.
  await page.click('#meals .meal:nth-child(3) .meal-remove');
  assert.deepEqual((await mealsShown(page)).map(({ name }) => name), ['Breakfast', 'Lunch']);
});

test('two tabs see each other\'s changes, and an older tab does not overwrite a newer change', async (t) => {
  const context = await newContext();
  t.after(() => context.close());
  const first = await openIn(t, context, '?plate=827:150g');
  // The second tab can be made deaf to the other's changes, as a tab may miss them (asleep, say).
  const second = await context.newPage();
  await second.addInitScript(() => {
    const add = window.addEventListener;
    window.addEventListener = function (type, listener, options) {
      const heard = type === 'storage' ? (event) => { if (!window.deaf) listener(event); } : listener;
      return add.call(this, type, heard, options);
    };
  });
  watchProblems(t, second);
  await second.goto(address);
  await second.waitForSelector('html[data-ready="true"]');
  assert.deepEqual((await mealsShown(second))[0].items, [['Apple Pie', '150g']]);
  await first.fill('#meals .plate-items li:first-child .plate-amount', '200 g');
  await second.waitForFunction(() => document.querySelector('#meals .plate-amount')?.value === '200 g');
  assert.equal((await plateShown(second)).total, commandSum(['200g 827']).total);
  await second.fill('#meals .meal-name', 'Supper');
  await first.waitForFunction(() => document.querySelector('#meals .meal-name').value === 'Supper');
  // The second tab stops hearing the first (as a tab may, asleep): its copy of the meal is older.
  await second.evaluate(() => { window.deaf = true; });
  await first.fill('#meals .plate-items li:first-child .plate-amount', '250 g');
  await second.fill('#meals .plate-items li:first-child .plate-amount', '50 g');
  assert.match(await second.textContent('#diary-note'), /^"Supper" was changed in another tab: that newer version is shown, and this change was not kept\.$/);
  assert.equal(await second.inputValue('#meals .plate-amount'), '250 g', 'the newer change is shown');
  await first.reload();
  await first.waitForSelector('html[data-ready="true"]');
  assert.equal(await first.inputValue('#meals .plate-amount'), '250 g', 'and kept');
  // A meal removed in one tab is not brought back by an edit in the other.
  await first.click('#meals .meal-remove');
  await second.fill('#meals .meal-name', 'Dinner');
  assert.match(await second.textContent('#diary-note'), /was removed in another tab/);
  assert.deepEqual(await mealsShown(second), []);
});

test('a diary exported and imported into a fresh profile gives the same days; a CSV of its items; a bad file is refused', async (t) => {
  const context = await newContext();
  t.after(() => context.close());
  const page = await openIn(t, context, '?plate=827:150g&plate=1281:330ml');
  await page.click('#day-previous');
  await page.click('#day-previous');
  await page.fill('#new-meal-name', 'Dinner, late');
  await page.click('#add-meal');
  await page.click('#rows tr[data-index="0"] .add-button');
  const days = async (tab) => {
    const shown = {};
    for (const key of [TODAY, dayBefore(TODAY), dayBefore(TODAY, 2)]) {
      await tab.fill('#day', key);
      await tab.dispatchEvent('#day', 'change');
      shown[key] = { meals: await mealsShown(tab), total: (await plateShown(tab)).total };
    }
    return shown;
  };
  const before = await days(page);
  assert.equal(before[dayBefore(TODAY, 2)].meals[0].name, 'Dinner, late');
  const saved = async (button) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
    return readFileSync(await download.path(), 'utf8');
  };
  const exported = await saved('#export-json');
  const csv = (await saved('#export-csv')).split('\r\n');
  assert.deepEqual(csv.slice(0, 2), ['date,meal,index,food,amount,kcal,kJ,problem', `${dayBefore(TODAY, 2)},"Dinner, late",0,Applesauce,100 g,62,260,`]);
  const [kcal, kJ] = commandSum(['330ml 1281']).energies[0].match(/\d+/g);
  assert.equal(csv[3], `${TODAY},Shared meal,1281,Coca-Cola,330ml,${kcal},${kJ},`);

  const fresh = await newContext();
  t.after(() => fresh.close());
  const other = await openIn(t, fresh);
  const file = join(mkdtempSync(join(tmpdir(), 'kelvoran-diary-')), 'diary.json');
  t.after(() => rmSync(dirname(file), { recursive: true, force: true }));
  for (const [bad, said] of [['{"format":"other"}', 'This file is no Kelvoran diary.'], ['not json', 'the file is no JSON.'],
    ['{"format":"kelvoran-diary","version":1,"days":{"2026-02-30":{"meals":[]}}}', '"2026-02-30" is no date.']]) {
    writeFileSync(file, bad);
    await other.setInputFiles('#import-file', file);
    await other.waitForFunction((text) => document.getElementById('diary-note').textContent === `Not imported: ${text}`, said);
  }
  writeFileSync(file, exported);
  await other.setInputFiles('#import-file', file);
  await other.waitForFunction(() => document.getElementById('diary-note').textContent.startsWith('Imported 2 days: 2 meals'));
  assert.deepEqual(await days(other), before);
  // Imported again, nothing is doubled.
  await other.setInputFiles('#import-file', file);
  await other.waitForFunction(() => document.getElementById('diary-note').textContent.startsWith('Imported 2 days: 0 meals'));
  assert.deepEqual(await days(other), before);
});

test('text typed on a slow link before the page is ready stays, and is searched once it is', async (t) => {
  const context = await newContext();
  t.after(() => context.close());
  let release;
  const held = new Promise((done) => { release = done; });
  await context.route('**/kelvoran.wasm', async (route) => { await held; await route.continue(); });
  const page = await context.newPage();
  watchProblems(t, page);
  await page.goto(`${address}?q=pear`);
  await page.waitForSelector('#query');
  await page.fill('#query', '');
  await page.locator('#query').pressSequentially('apple');
  await page.fill('#amount', '250');
  assert.equal(await page.textContent('#count'), 'Loading the food table…');
  release();
  await page.waitForSelector('html[data-ready="true"]');
  assert.equal(await page.inputValue('#query'), 'apple', 'the typed text, not the address\'s');
  await assertFirstRows(page, ranked('apple'), 'searched once ready');
  assert.deepEqual(await page.$$eval(`#rows tr[data-index="29"] td.for-amount`, (cells) => cells.map((cell) => cell.firstChild.textContent)), ['130', '545']);
  assert.equal(new URL(page.url()).searchParams.get('q'), 'apple');
});

test('at phone width the plate folds to one line with the total, opened on demand', async (t) => {
  const { page } = await openPage(t, { width: 360, height: 640 });
  await type(page, 'apple pie');
  const bar = await page.locator('#plate-toggle').boundingBox();
  assert.ok(bar.y + bar.height <= 640 && bar.height < 60, `one line at the bottom: ${JSON.stringify(bar)}`);
  assert.equal(await page.textContent('#plate-summary'), '0 items · 0 kcal · 0 kJ');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#plate-toggle', 'aria-expanded'), 'true', 'opened to type the amount');
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('plate-amount')), true);
  await page.keyboard.type('150');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#plate-toggle', 'aria-expanded'), 'false', 'folded again, back at the row');
  assert.equal(await page.isVisible('#meals'), false);
  assert.equal(await page.textContent('#plate-summary'), `1 item · ${commandSum(['150g 827']).total}`);
  await page.click('#plate-toggle');
  assert.equal(await page.isVisible('#meals .plate-items li'), true);
  const thirdRow = await page.locator('#rows tr').nth(2).boundingBox();
  assert.ok(thirdRow.y + thirdRow.height <= 640 - bar.height, 'the folded plate hides no first results');
});

test('at phone width the switches fold away and the first results show in the window', async (t) => {
  const { page } = await openPage(t, { width: 360, height: 640 });
  await type(page, 'apple');
  assert.equal(await page.isVisible('#exact'), false);
  const thirdRow = await page.locator('#rows tr').nth(2).boundingBox();
  assert.ok(thirdRow.y + thirdRow.height <= 640, `the third row ends at ${thirdRow.y + thirdRow.height} px`);
  await page.click('#options-toggle');
  assert.equal(await page.getAttribute('#options-toggle', 'aria-expanded'), 'true');
  await page.check('#exact');
  await page.fill('#amount', '250');
  await page.click('#options-toggle');
  assert.equal(await page.isVisible('#exact'), false);
  assert.equal(await page.textContent('#options-summary'), 'exact · 250 g', 'the folded button says what is set');
});

test('bad input: a 1 MB paste, control characters, emoji, lone surrogates and markup get an answer', async (t) => {
  const { page } = await openPage(t);
  const megabyte = 'ab'.repeat(1 << 19);
  for (const text of [megabyte, '\u0001\u0007\u001b[31m', '🍎🍏', '\ud800x\udfff', '<img src=x onerror=alert(1)>']) {
    await page.fill('#query', text);
    // The box holds what the browser was given: a lone surrogate arrives as U+FFFD.
    const answer = ranked(text.toWellFormed());
    assert.equal(await countText(page), answer.length === 0 ? 'No food found' : `${answer.length} ${answer.length === 1 ? 'food' : 'foods'} found`, text.slice(0, 30));
    await assertFirstRows(page, answer, text.slice(0, 30));
  }
  assert.equal(await page.$('#rows img'), null, 'markup is shown as text');
  await page.check('#terms-mode');
  await page.fill('#query', `${megabyte};apple`);
  assert.equal(await countText(page), 'No food found');
  assert.equal(await page.$$eval('#terms li', (chips) => chips.length), 2);
  await page.fill('#query', '<b>apple</b>;');
  assert.equal(await page.$('#terms b'), null, 'a term is shown as text, not as markup');
  await page.uncheck('#terms-mode');
  await page.fill('#query', 'apple');
  assert.match(await countText(page), /^\d+ foods found$/);
});

test('in the browser too, the module memory is the same after 10,000 queries as after one of each', async (t) => {
  const { page } = await openPage(t);
  const [before, after] = await page.evaluate(async () => {
    const { load } = await import('./kelvoran.js');
    const kelvoran = await load();
    const queries = ['ab'.repeat(1 << 19), '🍎\ud800', 'apple;juice;', '\u0001\u0007', 'rösti', ''];
    // A text the module refuses (a lone surrogate, a tail no ";" closes) is as much a call as another.
    const refusing = (call) => { try { call(); } catch (error) { if (!(error instanceof RangeError)) throw error; } };
    for (const q of queries) { refusing(() => kelvoran.search(q)); refusing(() => kelvoran.searchTerms(q)); refusing(() => kelvoran.find(q)); refusing(() => kelvoran.filter(q)); }
    const first = kelvoran.memoryBytes;
    for (let i = 0; i < 10000; ++i) {
      const q = queries[1 + (i % (queries.length - 1))];
      [() => refusing(() => kelvoran.search(q)), () => refusing(() => kelvoran.searchTerms(q)), () => refusing(() => kelvoran.find(q)), () => refusing(() => kelvoran.filter(q))][i % 4]();
    }
    return [first, kelvoran.memoryBytes];
  });
  assert.equal(after, before);
});

test('every control has a name: its label, its text or an aria-label', async (t) => {
  const { page } = await openPage(t);
  await page.fill('#amount', '250');
  const unnamed = await page.$$eval('input, select, button', (controls) => controls
    .filter((control) => control.offsetParent !== null)
    .filter((control) => !(control.labels?.length > 0 && control.labels[0].textContent.trim()) &&
      !control.getAttribute('aria-label') && !control.textContent.trim())
    .map((control) => control.outerHTML));
  assert.deepEqual(unnamed, []);
});

test('the page loads its own files only, at most 150 KB on the wire compressed, the module as application/wasm', async (t) => {
  // A server of its own, to count every byte it sends for one first visit, the offline copy included.
  const counted = await serve(siteDir, 0);
  const sockets = new Set();
  counted.on('connection', (socket) => sockets.add(socket));
  t.after(() => counted.close());
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  const transferred = [];
  page.on('response', (response) => transferred.push({ url: response.url(), type: response.headers()['content-type'] }));
  const origin = `http://127.0.0.1:${counted.address().port}/`;
  await page.goto(origin);
  await page.waitForSelector('html[data-ready="true"]');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForLoadState('networkidle');
  const csp = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  assert.match(csp, /default-src 'none'/);
  assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'/);
  assert.ok(transferred.every(({ url }) => url.startsWith(origin)), JSON.stringify(transferred.map((r) => r.url)));
  assert.equal(transferred.find(({ url }) => url.endsWith('.wasm'))?.type, 'application/wasm');
  assert.ok(transferred.length >= 7, 'the page, its script, style, icon, manifest, module and .wasm');
  const total = [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, 0);
  assert.ok(total <= TRANSFER_LIMIT, `${total} bytes sent`);
});

test('another site cannot show the page in a frame', async (t) => {
  const framing = createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end(`<iframe src="${address}"></iframe>`);
  });
  await new Promise((done) => framing.listen(0, '127.0.0.1', done));
  t.after(() => framing.close());
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  page.on('console', () => {}); // the refusal is reported on the console
  await page.goto(`http://localhost:${framing.address().port}/`);
  await page.waitForTimeout(500);
  const frame = page.frames().find((f) => f !== page.mainFrame());
  assert.equal(await frame.$('#query'), null, `the frame shows ${frame.url()}`);
});

test('once visited the page works offline, and a new version takes over when it is served', async (t) => {
  const copy = mkdtempSync(join(tmpdir(), 'kelvoran-site-'));
  t.after(() => rmSync(copy, { recursive: true, force: true }));
  cpSync(siteDir, copy, { recursive: true });
  let site = await serve(copy, 0);
  const port = site.address().port;
  const origin = `http://127.0.0.1:${port}/`;
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(`${origin}?q=apple`);
  await page.waitForSelector('html[data-ready="true"]');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const apples = await shownIndices(page);

  site.closeAllConnections();
  site.close();
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.deepEqual(await shownIndices(page), apples, 'offline: the same rows');
  await type(page, 'rosti');
  assert.ok((await shownIndices(page)).includes(154));

  // A new build: another title, and so another worker version.
  const page_ = join(copy, 'index.html');
  writeFileSync(page_, readFileSync(page_, 'utf8').replace('<title>', '<title>New: '));
  // As the build writes it: the version, and the page's hash, which the worker checks what it keeps by.
  const worker = join(copy, 'service_worker.js');
  const pageHash = createHash('sha256').update(readFileSync(page_)).digest('hex').slice(0, 16);
  writeFileSync(worker, readFileSync(worker, 'utf8').replace(/const VERSION = '[^']*'/, "const VERSION = 'next'")
    .replace(/\['\.\/', '[0-9a-f]{16}'\]/, `['./', '${pageHash}']`));
  site = await serve(copy, port);
  t.after(() => site.close());
  await page.reload();
  await page.waitForSelector('#new-version:not([hidden])');
  await page.click('#reload');
  await page.waitForSelector('html[data-ready="true"]');
  assert.match(await page.title(), /^New: /);
  assert.equal(await page.inputValue('#query'), 'rosti', 'the reload keeps what was typed');
  assert.deepEqual(await page.evaluate(() => caches.keys()), ['kelvoran-next']);
});

// Controls smaller than 24 x 24 CSS px among those shown (a file input's target is its label).
const smallControls = (page) => page.$$eval('input, select, button, a[href], label.import-button', (controls) => controls
  .filter((control) => control.checkVisibility() && !control.classList.contains('visually-hidden'))
  .map((control) => ({ control, box: control.getBoundingClientRect() }))
  .filter(({ box }) => box.width < 24 || box.height < 24)
  .map(({ control, box }) => `${control.outerHTML.slice(0, 80)}: ${box.width.toFixed(1)} x ${box.height.toFixed(1)}`));

// Where a category label's lines start: at one of its parts (after a <wbr>) or after a space or hyphen.
const breaksInsideWords = (page) => page.$$eval('td.category, td.food .narrow-only', (cells) => cells.filter((cell) => cell.checkVisibility()).flatMap((cell) => {
  const wrong = [];
  let lastTop = null;
  const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.length; ++i) {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const [box] = range.getClientRects();
      if (!box || node.data[i].trim() === '') continue;
      const startOfPart = i === 0 && (node.previousSibling?.nodeName === 'WBR' || node.parentNode.previousSibling?.nodeName === 'WBR');
      if (lastTop !== null && box.top > lastTop + 2 && !startOfPart && !/[\s-]/.test(node.data[i - 1] ?? ' ')) wrong.push(`${cell.textContent} at "${node.data.slice(i)}"`);
      lastTop = box.top;
    }
  }
  return wrong;
}));

test('layout at 360, 390 and 1280 px and at 200% and 400% zoom: controls of 24 px, nothing under the folded plate, labels broken at their parts, each + named', async (t) => {
  for (const [width, zoom] of [[360, 1], [390, 1], [1280, 1], [1280, 2], [1280, 4]]) {
    const what = `${width} px at ${zoom * 100}%`;
    const { page } = await openPage(t, { width, height: 800, zoom, search: '?plate=1281:330ml' });
    await type(page, 'coca cola');
    assert.equal(await page.getAttribute('#rows tr[data-index="1281"] .add-button', 'aria-label'), 'Add Coca-Cola to the plate');
    await type(page, 'drinks');
    assert.deepEqual(await breaksInsideWords(page), [], what);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true, `${what}: no sideways scrolling`);
    if (await page.isVisible('#plate-toggle')) {
      assert.deepEqual(await smallControls(page), [], `${what}, the plate folded`);
      await page.click('#plate-toggle');
    }
    assert.deepEqual(await smallControls(page), [], what);
    if (!(await page.isVisible('#plate-toggle'))) continue;
    await page.click('#plate-toggle');
    // The page's end clears the folded plate (a short list, whose end is near); so does a row reached by keyboard.
    await type(page, 'coca cola');
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    const [footer, plate] = await page.evaluate(() => [document.querySelector('footer'), document.getElementById('plate')].map((node) => node.getBoundingClientRect().toJSON()));
    assert.ok(footer.bottom <= plate.top + 0.5, `${what}: the footer ends at ${footer.bottom}, the plate starts at ${plate.top}`);
    await type(page, 'drinks');
    await page.evaluate(() => window.scrollTo(0, 0));
    for (let i = 0; i < 12; ++i) await page.keyboard.press('ArrowDown');
    const [row, top] = await page.evaluate(() => [document.activeElement.getBoundingClientRect().bottom, document.getElementById('plate').getBoundingClientRect().top]);
    assert.ok(row <= top + 0.5, `${what}: the focused row ends at ${row}, the plate starts at ${top}`);
  }
});

// axe-core (pinned in web/package-lock.json), read once: the scan is run in the page as a script of the test.
const axeSource = readFileSync(resolve(dirname(new URL(import.meta.url).pathname), '../node_modules/axe-core/axe.min.js'), 'utf8');
const AXE_RULES = { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] } };

test('accessibility scan (axe-core, WCAG 2.2 AA and best practice): none broken with results, marks, a note, a day of meals and a problem, wide and narrow, light and dark', async (t) => {
  for (const { width, colorScheme } of [{ width: 1280, colorScheme: 'light' }, { width: 1280, colorScheme: 'dark' }, { width: 360, colorScheme: 'light' }]) {
    const what = `${width} px, ${colorScheme}`;
    const { page } = await openPage(t, { width, colorScheme, search: '?plate=86:120g' });
    const narrow = await page.isVisible('#plate-toggle');
    await type(page, 'apple zzq');
    if (await page.isVisible('#options-toggle')) await page.click('#options-toggle');
    await page.fill('#amount', '250');
    await (await rowOf(page, 827)).locator('.add-button').click();
    await page.keyboard.press('Enter');
    await (await rowOf(page, 1043)).locator('.add-button').click();
    await page.keyboard.press('Enter');
    if (narrow && await page.getAttribute('#plate-toggle', 'aria-expanded') !== 'true') await page.click('#plate-toggle');
    await page.fill('#meals .meal li:last-child .plate-amount', '30 g'); // no density: a problem shown
    await page.evaluate(axeSource);
    const { violations, passes } = await page.evaluate((rules) => window.axe.run(document, rules), AXE_RULES);
    assert.ok(passes.length > 20, `${what}: the scan ran its rules (${passes.length} passed)`);
    assert.deepEqual(violations.map(({ id, impact, nodes }) => `${id} (${impact}): ${nodes.slice(0, 3).map((node) => node.target.join(' ')).join(', ')}`), [], what);
  }
});

test('every open tab offers a new version, the first one too', async (t) => {
  const copy = mkdtempSync(join(tmpdir(), 'kelvoran-site-'));
  t.after(() => rmSync(copy, { recursive: true, force: true }));
  cpSync(siteDir, copy, { recursive: true });
  const site = await serve(copy, 0);
  t.after(() => site.close());
  const origin = `http://127.0.0.1:${site.address().port}/`;
  const context = await browser.newContext();
  t.after(() => context.close());
  const first = await context.newPage();
  await first.goto(origin);
  await first.waitForSelector('html[data-ready="true"]');
  await first.waitForFunction(() => navigator.serviceWorker.controller !== null); // the first visit's own version
  const second = await context.newPage();
  await second.goto(origin);
  await second.waitForSelector('html[data-ready="true"]');
  assert.equal(await first.isVisible('#new-version'), false, 'the first worker is no new version');
  const worker = join(copy, 'service_worker.js');
  writeFileSync(worker, readFileSync(worker, 'utf8').replace(/const VERSION = '[^']*'/, "const VERSION = 'next'"));
  await second.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  for (const page of [first, second]) await page.waitForSelector('#new-version:not([hidden])');
});

test('screenshots at 360, 390 and 1280 px, light and dark, and at 200% and 400% zoom; nothing wider than the window', async (t) => {
  mkdirSync(screenshots, { recursive: true });
  const shots = [
    ...['light', 'dark'].flatMap((colorScheme) => [360, 390, 1280].map((width) => ({ width, colorScheme, zoom: 1 }))),
    { width: 1280, colorScheme: 'light', zoom: 2 }, { width: 1280, colorScheme: 'light', zoom: 4 },
  ];
  for (const { width, colorScheme, zoom } of shots) {
    const { page } = await openPage(t, { width, colorScheme, zoom, search: '?plate=86:120g' });
    const name = `page-${width}-${colorScheme}${zoom === 1 ? '' : `-zoom${zoom * 100}`}`;
    const narrow = await page.isVisible('#plate-toggle');
    await type(page, 'apple zzq'); // marks and the note of a word no food holds
    if (await page.isVisible('#options-toggle')) await page.click('#options-toggle');
    await page.fill('#amount', '250');
    if (narrow) await page.click('#plate-toggle');
    await page.fill('#new-meal-name', 'Lunch');
    await page.click('#add-meal');
    if (narrow) await page.click('#plate-toggle');
    for (const index of [827, 1043]) {
      await (await rowOf(page, index)).locator('.add-button').click();
      await page.keyboard.press('Enter');
    }
    if (narrow && await page.getAttribute('#plate-toggle', 'aria-expanded') !== 'true') await page.click('#plate-toggle');
    await page.fill('#meals .meal:nth-child(2) li:nth-child(2) .plate-amount', '30 g'); // no density: a problem shown
    if (narrow && await page.getAttribute('#plate-toggle', 'aria-expanded') === 'true') await page.click('#plate-toggle');
    await page.evaluate(() => window.scrollTo(0, 0));
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${name}: no sideways scrolling`);
    await page.screenshot({ path: resolve(screenshots, `${name}.png`) });
    if (narrow) {
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await page.screenshot({ path: resolve(screenshots, `${name}-end.png`) });
      await page.click('#plate-toggle');
      await page.screenshot({ path: resolve(screenshots, `${name}-plate.png`) });
    }
  }
});
