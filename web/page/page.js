// The food lookup page: every keystroke searches the module and redraws the table.
// Texts reach the page only through textContent: nothing is ever inserted as HTML.
import { load } from './kelvoran.js';

const ROWS_AT_FIRST = 200; // more rows wait for "Show all", so that typing stays quick

const $ = (id) => document.getElementById(id);
const query = $('query');
const termsMode = $('terms-mode');
const exact = $('exact');
const categoryPicker = $('category');
const amountField = $('amount');
const amountUnit = $('amount-unit');
const amountNote = $('amount-note');
const termList = $('terms');
const queryHint = $('query-hint');
const count = $('count');
const rows = $('rows');
const showAll = $('show-all');
const sortName = $('sort-name');
const sortEnergy = $('sort-energy');
const amountHeads = document.querySelectorAll('th.for-amount');

const collator = new Intl.Collator('en', { sensitivity: 'base', numeric: true });
const state = { sort: 'table', descending: false, showAll: false };
let kelvoran;

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// The terms of the box in terms mode: every ";"-separated piece, trimmed, empty ones left out.
function termsOf(text) {
  return text.split(';').map((term) => term.trim()).filter((term) => term !== '');
}

function selectedRange() {
  const category = kelvoran.categories[categoryPicker.value];
  return category ?? { first: 0, last: kelvoran.foodCount - 1 };
}

function inRange(foods, { first, last }) {
  return foods.filter((food) => food.index >= first && food.index <= last);
}

// The foods that match the box, in table order.
function matches() {
  const range = selectedRange();
  const text = query.value;
  if (termsMode.checked) {
    const terms = termsOf(text);
    if (exact.checked) return inRange(kelvoran.filterAll(terms, range.first), range);
    return inRange(kelvoran.searchTerms(terms), range);
  }
  if (exact.checked) return inRange(kelvoran.findAll(text, range.first), range);
  return inRange(kelvoran.search(text), range);
}

function sorted(foods) {
  if (state.sort === 'table') return foods;
  const order = state.sort === 'name'
    ? (a, b) => collator.compare(a.food, b.food) || a.index - b.index
    : (a, b) => a.kcal - b.kcal || a.index - b.index;
  const list = [...foods].sort(order);
  return state.descending ? list.reverse() : list;
}

// The amount of the two controls, as the command takes it ("250 g"). Null for none, or a message
// for what is no amount. The space keeps the field's text apart from the unit: "2 k" and g is no "2 kg".
function amount() {
  const raw = amountField.value.trim();
  if (raw === '') return null;
  const text = `${raw} ${amountUnit.value}`;
  const measure = kelvoran.amount(text);
  if (!measure) return { problem: 'Enter an amount above 0 (up to six decimals, at most 1000 t or 1000 m³).' };
  return { measure, text };
}

// Cells carry what narrow screens show in place of the columns they hide (category, portion, kJ).
function narrowOnly(text) {
  return element('span', 'narrow-only', text);
}

function barCell(food, largest) {
  const cell = element('td', 'kcal');
  const track = element('span', 'track');
  const bar = element('span', 'bar');
  bar.style.width = `${largest > 0 ? (food.kcal / largest) * 100 : 0}%`;
  track.append(bar);
  track.setAttribute('aria-hidden', 'true');
  const line = element('span', 'energy');
  line.append(element('span', 'figure', String(food.kcal)), track);
  cell.append(line, narrowOnly(`${food.kJ} kJ`));
  return cell;
}

function amountCells(food, forAmount) {
  // As the command does: a figure only where the portion is of the amount's kind, mass or volume.
  if (!kelvoran.portionFits(forAmount.measure, food.portion)) {
    return [0, 1].map((i) => {
      const none = element('td', i === 0 ? 'for-amount none' : 'for-amount kj-amount none', '–');
      none.title = `given per ${food.portion}`;
      if (i === 0) none.append(narrowOnly(`per ${food.portion} only`));
      return none;
    });
  }
  const kJ = String(kelvoran.energyIn(forAmount.measure, food.kJ));
  const kcalCell = element('td', 'for-amount', String(kelvoran.energyIn(forAmount.measure, food.kcal)));
  kcalCell.append(narrowOnly(`${kJ} kJ`));
  return [kcalCell, element('td', 'for-amount kj-amount', kJ)];
}

function row(food, largest, forAmount) {
  const tr = element('tr');
  tr.tabIndex = -1;
  tr.dataset.index = String(food.index);
  const name = element('td', 'food');
  name.append(element('span', 'name', food.food), narrowOnly(`${food.category} · ${food.portion}`));
  tr.append(element('td', 'category', food.category), name, element('td', 'portion', food.portion),
    barCell(food, largest), element('td', 'kj', String(food.kJ)));
  if (forAmount) tr.append(...amountCells(food, forAmount));
  return tr;
}

function describe(found, range) {
  const where = categoryPicker.value === '' ? '' : ` in ${kelvoran.categories[categoryPicker.value].label}`;
  if (found === 0) return `No food found${where}`;
  const all = range.last - range.first + 1;
  if (found === all && query.value.trim() === '') return `${found} ${found === 1 ? 'food' : 'foods'}${where}`;
  return `${found} ${found === 1 ? 'food' : 'foods'} found${where}`;
}

function showTerms() {
  termList.replaceChildren(...(termsMode.checked ? termsOf(query.value) : []).map((term) => element('li', 'term', term)));
  termList.hidden = termList.childElementCount === 0;
}

function setSortHeads() {
  for (const [button, key] of [[sortName, 'name'], [sortEnergy, 'energy']]) {
    const direction = state.descending ? 'descending' : 'ascending';
    button.parentElement.setAttribute('aria-sort', state.sort === key ? direction : 'none');
  }
}

function update() {
  const range = selectedRange();
  const foods = sorted(matches());
  const forAmount = amount();
  const usable = forAmount && !forAmount.problem ? forAmount : null;
  amountNote.textContent = forAmount?.problem ?? '';
  if (usable) {
    const heading = `in ${usable.text}`;
    $('amount-head-kcal').textContent = heading;
    $('amount-head-kj').textContent = heading;
    const other = foods.find((food) => !kelvoran.portionFits(usable.measure, food.portion))?.portion;
    if (other) {
      amountNote.textContent = `Foods given per ${other.slice(0, 3)} ${other.slice(3)} show no figure for ${usable.measure.volume ? 'a volume' : 'a mass'}.`;
    }
  }
  for (const head of amountHeads) head.hidden = !usable;

  const largest = foods.reduce((most, food) => Math.max(most, food.kcal), 0);
  const shown = state.showAll ? foods : foods.slice(0, ROWS_AT_FIRST);
  rows.replaceChildren(...shown.map((food) => row(food, largest, usable)));
  const first = rows.firstElementChild;
  if (first) first.tabIndex = 0;
  showAll.hidden = shown.length === foods.length;
  showAll.textContent = `Show all ${foods.length} foods`;
  count.textContent = describe(foods.length, range);
  showTerms();
  setSortHeads();
  query.placeholder = termsMode.checked ? 'apple; juice' : "apple, rosti, mcdonald's";
  queryHint.textContent = `${exact.checked ? 'Exact: letter case is ignored, accents count.' : 'Letter case and accents are ignored.'} Use ↓ and ↑ to move through the results.`;
}

function sortBy(key, firstDescending) {
  state.descending = state.sort === key ? !state.descending : firstDescending;
  state.sort = key;
  update();
}

function moveTo(target) {
  if (!target) return;
  for (const tr of rows.children) tr.tabIndex = -1;
  target.tabIndex = 0;
  target.focus();
}

function onRowKey(event) {
  const current = event.target.closest('tr');
  if (!current) return;
  const moves = {
    ArrowDown: () => current.nextElementSibling,
    ArrowUp: () => current.previousElementSibling ?? query,
    Home: () => rows.firstElementChild,
    End: () => rows.lastElementChild,
    Escape: () => query,
  };
  if (!(event.key in moves)) return;
  event.preventDefault();
  const target = moves[event.key]();
  if (target === query) query.focus();
  else moveTo(target);
}

function isTextEntry(target) {
  return target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement;
}

async function start() {
  kelvoran = await load(new URL('./kelvoran.wasm', import.meta.url));
  kelvoran.categories.forEach((category, i) => categoryPicker.append(new Option(category.label, String(i))));
  for (const control of [query, amountField]) control.addEventListener('input', () => { state.showAll = false; update(); });
  for (const control of [termsMode, exact, categoryPicker, amountUnit]) control.addEventListener('change', update);
  sortName.addEventListener('click', () => sortBy('name', false));
  sortEnergy.addEventListener('click', () => sortBy('energy', true));
  showAll.addEventListener('click', () => { state.showAll = true; update(); });
  $('controls').addEventListener('submit', (event) => event.preventDefault());
  query.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      moveTo(rows.firstElementChild);
    }
  });
  rows.addEventListener('keydown', onRowKey);
  document.addEventListener('keydown', (event) => {
    if (event.key === '/' && !isTextEntry(event.target) && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      query.focus();
      query.select();
    }
  });
  update();
  document.documentElement.dataset.ready = 'true';
}

start().catch((error) => {
  count.textContent = `The food table could not be loaded: ${error.message}`;
  throw error;
});
