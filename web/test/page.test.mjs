// The page in Debian's chromium (headless, driven by playwright-core; no browser download), served
// from the build output as the README's command serves it. Screenshots go to KELVORAN_SCREENSHOTS
// (default build/wasm/web/screenshots).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';
import { foodFacts, nativeAnswers, siteDir } from './native.mjs';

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

// A fresh page at the given width; every console error, page error and failed request is kept.
async function openPage(t, { width = 1280, height = 900, colorScheme = 'light', search = '' } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => { if (message.type() === 'error' || message.type() === 'warning') problems.push(`console ${message.type()}: ${message.text()}`); });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
  t.after(async () => {
    await context.close();
    assert.deepEqual(problems, [], 'no console errors, page errors or failed requests');
  });
  await page.goto(`${address}${search}`);
  await page.waitForSelector('html[data-ready="true"]');
  return { page };
}

const shownIndices = (page) => page.$$eval('#rows tr', (rows) => rows.map((row) => Number(row.dataset.index)));
const countText = (page) => page.textContent('#count');

// The native ranked answer for text, from index from.
const ranked = (text, from = 0) => nativeAnswers([{ kind: 'rank', start: from, text }])[0].indices;
// The rows drawn are the first of the answer: a screenful at least.
function assertFirstRows(shown, answer, what) {
  assert.ok(shown.length >= Math.min(answer.length, 20), `${what}: ${shown.length} rows drawn`);
  assert.deepEqual(shown, answer.slice(0, shown.length), what);
}
const marked = (page, selector) => page.$$eval(selector, (marks) => marks.map((mark) => mark.textContent));

async function type(page, text) {
  await page.fill('#query', '');
  await page.locator('#query').pressSequentially(text);
}

test('typing apple ranks at every keystroke, Apples first and marked; exact gives the library\'s rows in table order', async (t) => {
  const { page } = await openPage(t);
  const [exact] = nativeAnswers([{ kind: 'find', start: 0, text: 'apple' }]);
  assert.equal(await page.inputValue('#sort'), '', 'the sort starts at best match');
  assert.equal(await page.textContent('#sort option:checked'), 'Best match');
  await page.locator('#query').pressSequentially('app');
  assertFirstRows(await shownIndices(page), ranked('app'), 'app');
  await page.locator('#query').pressSequentially('le');
  const apple = ranked('apple');
  assertFirstRows(await shownIndices(page), apple, 'apple');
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
  assert.deepEqual(await shownIndices(page), listed);
  assert.equal(await page.textContent('#sort option:checked'), 'Table order', 'exact does not rank');
  assert.deepEqual(await marked(page, '#rows mark'), []);
  const first = await page.$$eval('#rows tr:first-child td', (cells) => cells.map((cell) => cell.textContent));
  assert.deepEqual(first.slice(0, 3), ['CannedFruit', 'Applesauce' + 'CannedFruit · 100g', '100g']);
});

test('a typo finds its food first, words no food holds are named, all terms keep table order', async (t) => {
  const { page } = await openPage(t);
  await type(page, 'bannana');
  assert.equal(await page.textContent('#rows tr:first-child .name'), 'Bananas');
  assert.deepEqual(await marked(page, '#rows tr:first-child .name mark'), ['Bananas'], 'a typo match is marked too');
  assertFirstRows(await shownIndices(page), ranked('bannana'), 'bannana');
  await type(page, 'apple zzq');
  assert.equal(await page.textContent('#unknown-words'), 'No food holds: zzq');
  assert.equal(await page.isVisible('#unknown-words'), true);
  assertFirstRows(await shownIndices(page), ranked('apple zzq'), 'the other words still answer');
  await page.waitForFunction(() => document.getElementById('count-announcement').textContent.endsWith('No food holds: zzq'));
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

test('the empty box lists every food: a screenful drawn at once, more on scrolling, all with End', async (t) => {
  const { page } = await openPage(t);
  assert.equal(await countText(page), `${foodFacts.food_count} foods`);
  const first = (await shownIndices(page)).length;
  assert.ok(first >= 900 / 40 && first < 100, `${first} rows drawn for a 900 px window`);
  assert.deepEqual(await shownIndices(page), Array.from({ length: first }, (_, i) => i));
  await page.locator('#show-more').scrollIntoViewIfNeeded();
  await page.waitForFunction((drawn) => document.querySelectorAll('#rows tr').length > drawn, first);
  await page.focus('#rows tr:first-child');
  await page.keyboard.press('End');
  assert.equal((await shownIndices(page)).length, foodFacts.food_count);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), String(foodFacts.last_food_index));
  assert.equal(await page.isVisible('#show-more'), false);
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
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Amount of Canned Crushed Pineapple (item 1)', 'Enter adds the row to the plate');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '6', 'Enter in the amount goes back to the row');
  await page.keyboard.press('Control+C');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Canned Crushed Pineapple (CannedFruit): 53 kcal, 223 kJ per 100 g');
  await page.keyboard.press('s');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'query');
  assert.equal(await page.inputValue('#query'), 'apples');
  assertFirstRows(await shownIndices(page), ranked('apples').sort((a, b) => a - b), 'apples, in table order as chosen');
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
  await page.goto(`${address}?plate=827:150g`);
  await page.waitForSelector('html[data-ready="true"]');
  await type(page, 'apple');
  await page.waitForTimeout(800); // the pause closes the typing's history entry
  await page.check('#exact');
  await page.selectOption('#category', { label: 'Fruits' });
  await page.fill('#amount', '1,5');
  await page.selectOption('#amount-unit', 'kg');
  await page.click('#sort-energy');
  const wanted = { plate: '827:150g', q: 'apple', exact: '1', category: 'Fruits', amount: '1,5', unit: 'kg', sort: 'energy-desc' };
  const parameters = async () => Object.fromEntries(new URL(page.url()).searchParams);
  assert.deepEqual(await parameters(), wanted);
  const shown = await shownIndices(page);
  const heading = await page.textContent('th.for-amount');

  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.equal(await page.inputValue('#query'), 'apple');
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
  assertFirstRows(await shownIndices(page), ranked('apple'), 'back at the typed word');
  await page.goBack();
  assert.equal(await page.inputValue('#query'), '');
  assert.equal(await countText(page), `${foodFacts.food_count} foods`);
  await page.goForward();
  assert.equal(await page.inputValue('#query'), 'apple');
});

// The plate as the page shows it: each item's food, amount and energy, and the total.
const plateShown = (page) => page.evaluate(() => ({
  items: [...document.querySelectorAll('#plate-items li')].map((li) => [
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
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Amount of Apple Pie (item 1)');
  assert.equal(await page.inputValue('#plate-items li:first-child .plate-amount'), '100 g', 'the record\'s own portion to start with');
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
  assert.match(await page.textContent('#plate-items li:nth-child(2) .plate-note'), /^= 22\.556391 ml at 1\.33 g\/ml$/);
  assert.deepEqual(await page.$$eval('#plate-chart .chart-label', (labels) => labels.map((label) => label.textContent)), ['Apple Pie', 'Maple Syrup', 'Pineapple']);
  const shares = await page.$$eval('#plate-chart .chart-bar', (bars) => bars.map((bar) => parseFloat(bar.getAttribute('width'))));
  assert.ok(shares[0] > shares[1] && shares[1] > shares[2], `the bars follow the energies: ${shares}`);
  assert.match(await page.textContent('#plate-chart title'), /^Share of the total energy: Apple Pie \d+%, Maple Syrup \d+%, Pineapple \d+%$/);

  // A bad amount is named and left out of the total; Tab reaches the remove button.
  await page.focus('#plate-items li:nth-child(3) .plate-amount');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('lots');
  assert.equal(await page.textContent('#plate-items li:nth-child(3) .plate-note'), 'Type an amount, such as 150, 150 g or 0,5 l.');
  assert.equal(await page.textContent('#plate-missing'), '(1 of 3 not counted)');
  expected = commandSum(['150g 827', '30g 1866']);
  assert.equal((await plateShown(page)).total, expected.total);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Remove Pineapple (item 3)');
  await page.keyboard.press('Enter');
  await page.focus('#plate-items li:first-child .plate-remove');
  await page.keyboard.press('Enter');
  assert.deepEqual(await plateShown(page), { items: [['Maple Syrup', '30 g', commandSum(['30g 1866']).energies[0]]], total: commandSum(['30g 1866']).total });
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Amount of Maple Syrup (item 1)', 'focus stays on the plate');
  assert.equal(await page.textContent('#plate-missing'), '');
  // The + of a row adds it too, with the search's amount where it is of the record's kind.
  await page.fill('#amount', '250');
  await page.click('#rows tr[data-index="113"] .add-button');
  assert.equal(await page.inputValue('#plate-items li:nth-child(2) .plate-amount'), '250 g');
  assert.equal((await plateShown(page)).total, commandSum(['30g 1866', '250g 113']).total);
});

test('the plate lives in the address and in storage: a reload, a shared link, back and forward', async (t) => {
  // A shared link may give items as the command takes them: each becomes its record and amount.
  const { page } = await openPage(t, { search: `?plate=827:150g&plate=${encodeURIComponent('330 ml coca cola')}&plate=zzzz+100g` });
  const expected = commandSum(['150g 827', '330 ml coca cola']);
  const shown = await plateShown(page);
  assert.deepEqual(shown.items.slice(0, 2), [['Apple Pie', '150g', expected.energies[0]], ['Coca-Cola', '330 ml', expected.energies[1]]]);
  assert.deepEqual(shown.items[2], ['zzzz 100g', 'zzzz 100g', '–']);
  assert.equal(shown.total, expected.total);
  assert.equal(await page.textContent('#plate-items li:nth-child(3) .plate-note'), "no food found for 'zzzz'");
  assert.deepEqual(new URL(page.url()).searchParams.getAll('plate'), ['827:150g', '1281:330 ml', 'zzzz 100g']);

  await page.click('#plate-items li:nth-child(3) .plate-remove');
  await page.fill('#plate-items li:first-child .plate-amount', '200 g');
  await page.waitForLoadState('networkidle'); // the icon, which a reload would cancel
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  const changed = commandSum(['200g 827', '330ml 1281']);
  assert.deepEqual(await plateShown(page), { items: [['Apple Pie', '200 g', changed.energies[0]], ['Coca-Cola', '330 ml', changed.energies[1]]], total: changed.total });
  await page.goBack();
  assert.deepEqual((await plateShown(page)).items.map(([, amount]) => amount), ['150g', '330 ml'], 'back: before the amount changed');
  await page.goBack();
  assert.equal((await plateShown(page)).items.length, 3, 'back: the item removed is there again');
  await page.goForward();
  assert.equal((await plateShown(page)).items.length, 2);

  // A visit without a plate in the address finds the stored one, and puts it in the address.
  const again = await page.context().newPage();
  await again.goto(address);
  await again.waitForSelector('html[data-ready="true"]');
  assert.deepEqual(await plateShown(again), await plateShown(page));
  assert.deepEqual(new URL(again.url()).searchParams.getAll('plate'), new URL(page.url()).searchParams.getAll('plate'));
  await again.click('#plate-clear');
  assert.deepEqual(await plateShown(again), { items: [], total: '0 kcal · 0 kJ' });
  assert.equal(await again.evaluate(() => localStorage.getItem('kelvoran-plate')), null);
  assert.equal(new URL(again.url()).searchParams.has('plate'), false);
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
  assert.equal(await page.isVisible('#plate-items'), false);
  assert.equal(await page.textContent('#plate-summary'), `1 item · ${commandSum(['150g 827']).total}`);
  await page.click('#plate-toggle');
  assert.equal(await page.isVisible('#plate-items li'), true);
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
    const answer = ranked(text);
    assert.equal(await countText(page), answer.length === 0 ? 'No food found' : `${answer.length} ${answer.length === 1 ? 'food' : 'foods'} found`, text.slice(0, 30));
    assertFirstRows(await shownIndices(page), answer, text.slice(0, 30));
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
    for (const q of queries) { kelvoran.search(q); kelvoran.searchTerms(q); kelvoran.find(q); kelvoran.filter(q); }
    const first = kelvoran.memoryBytes;
    for (let i = 0; i < 10000; ++i) {
      const q = queries[1 + (i % (queries.length - 1))];
      [() => kelvoran.search(q), () => kelvoran.searchTerms(q), () => kelvoran.find(q), () => kelvoran.filter(q)][i % 4]();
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
  const worker = join(copy, 'service_worker.js');
  writeFileSync(worker, readFileSync(worker, 'utf8').replace(/const VERSION = '[^']*'/, "const VERSION = 'next'"));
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

test('screenshots at 360 and 1280 px, light and dark, nothing wider than the window', async (t) => {
  mkdirSync(screenshots, { recursive: true });
  for (const colorScheme of ['light', 'dark']) {
    for (const width of [360, 1280]) {
      const { page } = await openPage(t, { width, colorScheme });
      await type(page, 'apple zzq'); // marks and the note of a word no food holds
      if (width < 640) await page.click('#options-toggle');
      await page.fill('#amount', '250');
      for (const index of [827, 1043]) await page.click(`#rows tr[data-index="${index}"] .add-button`);
      await page.fill('#plate-items li:nth-child(2) .plate-amount', '30 g'); // no density: a problem shown
      await page.keyboard.press('Enter');
      if (width < 640 && await page.getAttribute('#plate-toggle', 'aria-expanded') === 'true') await page.click('#plate-toggle');
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${width} px ${colorScheme}: no sideways scrolling`);
      await page.screenshot({ path: resolve(screenshots, `page-${width}-${colorScheme}.png`) });
      if (width < 640) {
        await page.click('#plate-toggle');
        await page.screenshot({ path: resolve(screenshots, `page-${width}-${colorScheme}-plate.png`) });
      }
    }
  }
});
