// The food lookup page: every keystroke searches the module, best match first, and draws the rows
// on screen with the words found marked; more are drawn as the list scrolls. Beside it a plate sums
// a meal by the module's sum(). The controls and the plate live in the address (?q=...&plate=...),
// so a reload or a shared link shows the same. Texts reach the page only through textContent:
// nothing is inserted as HTML.
import { load } from './kelvoran.js';

const TYPING_PAUSE_MS = 700; // then the count is announced, and the next keystroke makes a new history entry
const MIN_ROW_PX = 28; // the smallest row height, to tell how many rows fill the window

const $ = (id) => document.getElementById(id);
const query = $('query');
const termsMode = $('terms-mode');
const exact = $('exact');
const categoryPicker = $('category');
const amountField = $('amount');
const amountUnit = $('amount-unit');
const amountNote = $('amount-note');
const termList = $('terms');
const queryRule = $('query-rule');
const optionsToggle = $('options-toggle');
const optionsPanel = $('options-panel');
const count = $('count');
const announcement = $('count-announcement');
const rows = $('rows');
const showMore = $('show-more');
const sortPicker = $('sort');
const unknownNote = $('unknown-words');
const sortName = $('sort-name');
const sortEnergy = $('sort-energy');
const amountHeads = document.querySelectorAll('th.for-amount');

const collator = new Intl.Collator('en', { sensitivity: 'base', numeric: true });
// sort: 'best' (the search's own order), 'table', 'name' or 'energy'.
const state = { sort: 'best', descending: false, unit: amountUnit.value };
let kelvoran;
let pendingAnnouncement;
// The latest search: its foods in the order shown, and what their rows need.
let listed = { foods: [], drawn: 0, largest: 0, forAmount: null };

// Writes that change nothing still cost a style pass on every keystroke: only changes are written.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Writes text, then tail, into node, with the stretches of text in spans ([begin, end]) marked.
function writeMarked(node, text, spans = [], tail = '') {
  if (spans.length === 0) {
    node.textContent = text + tail;
    return;
  }
  const parts = [];
  let at = 0;
  for (const [begin, end] of spans) {
    if (end <= at) continue;
    if (begin > at) parts.push(text.slice(at, begin));
    parts.push(element('mark', '', text.slice(Math.max(begin, at), end)));
    at = end;
  }
  parts.push(text.slice(at) + tail);
  node.replaceChildren(...parts);
}

// The terms of the box in terms mode: every ";"-separated piece, trimmed, empty ones left out.
function termsOf(text) {
  return text.split(';').map((term) => term.trim()).filter((term) => term !== '');
}

function selectedRange() {
  const category = kelvoran.categories[categoryPicker.value];
  return category ?? { first: 0, last: kelvoran.foodCount - 1 };
}

// The foods that the box and the switches ask for, and the words of the box that no food holds: the
// page's one way into the module's searches. The search ranks, best match first; exact and all
// terms list in table order.
function searchFoods({ text, allTerms, exactly, range }) {
  // Every search starts at the range's first record; the range's last is kept here.
  const inRange = (foods) => foods.filter((food) => food.index <= range.last);
  if (allTerms) {
    const terms = termsOf(text);
    return { foods: inRange(exactly ? kelvoran.filterAll(terms, range.first) : kelvoran.searchTerms(terms, { from: range.first })), unknownWords: [] };
  }
  if (exactly) return { foods: inRange(kelvoran.findAll(text, range.first)), unknownWords: [] };
  const found = kelvoran.search(text, { from: range.first });
  return { foods: inRange(found), unknownWords: found.unknownWords };
}

// Whether two results draw the same row: the same record with the same words marked.
function sameRow(a, b) {
  if (a.index !== b.index) return false;
  const [marksA, marksB] = [a.spans ?? [], b.spans ?? []];
  return marksA.length === marksB.length && marksA.every(([begin, end], i) => begin === marksB[i][0] && end === marksB[i][1]);
}

function sorted(foods) {
  if (state.sort === 'best') return foods;
  if (state.sort === 'table') return [...foods].sort((a, b) => a.index - b.index);
  const order = state.sort === 'name'
    ? (a, b) => collator.compare(a.food, b.food) || a.index - b.index
    : (a, b) => a.kcal - b.kcal || a.index - b.index;
  const list = [...foods].sort(order);
  return state.descending ? list.reverse() : list;
}

// An amount box's text as amount() reads it: with its own unit ("250g", "250 g"), or else with
// unit; a decimal comma counts as a point. Null for none, or a problem for no amount.
function readAmount(typed, unit) {
  const raw = typed.trim().replaceAll(',', '.');
  if (raw === '') return null;
  const own = kelvoran.amount(raw);
  // The space keeps the box's text apart from the unit: "2 k" and g is no "2 kg".
  const text = own ? raw.replace(/\s*([a-z]+)$/i, ' $1') : `${raw} ${unit}`;
  const measure = own ?? kelvoran.amount(text);
  if (!measure) return { problem: 'Enter an amount above 0, such as 250, 250 g or 1,5 kg (up to six decimals, at most 1000 t or 1000 m³).' };
  return { measure, text, ownUnit: own !== null };
}

// The amount of the search's box, with the menu's unit.
const amount = () => readAmount(amountField.value, state.unit);

// The unit menu shows the box's own unit while it has one, and the person's choice otherwise.
function showUnitOf(forAmount) {
  const ownUnit = forAmount?.ownUnit ? forAmount.text.split(' ').at(-1).toLowerCase() : null;
  const offered = [...amountUnit.options].some((option) => option.value === ownUnit);
  const shown = offered ? ownUnit : state.unit;
  if (amountUnit.disabled !== Boolean(forAmount?.ownUnit)) amountUnit.disabled = Boolean(forAmount?.ownUnit);
  if (amountUnit.value !== shown) amountUnit.value = shown;
}

// Rows are cloned from one made here, which is quicker than building each from its parts.
// Cells carry what narrow screens show in place of the columns they hide (category, portion, kJ).
function makeRowTemplate(withAmount) {
  const tr = element('tr');
  tr.tabIndex = -1;
  const name = element('td', 'food');
  name.append(element('span', 'name'), element('span', 'narrow-only'));
  const track = element('span', 'track');
  track.append(element('span', 'bar'));
  track.setAttribute('aria-hidden', 'true');
  const line = element('span', 'energy');
  line.append(element('span', 'figure'), track);
  const kcal = element('td', 'kcal');
  kcal.append(line, element('span', 'narrow-only'));
  tr.append(element('td', 'category'), name, element('td', 'portion'), kcal, element('td', 'kj'));
  if (withAmount) {
    const amountKcal = element('td', 'for-amount');
    amountKcal.append(document.createTextNode(''), element('span', 'narrow-only'));
    tr.append(amountKcal, element('td', 'for-amount kj-amount'));
  }
  // The keyboard adds with Enter on the row; the button is for pointers, out of the tab order.
  const add = element('button', 'add-button', '+');
  add.type = 'button';
  add.tabIndex = -1;
  add.title = 'Add to the plate';
  add.setAttribute('aria-label', 'Add to the plate');
  const addCell = element('td', 'add');
  addCell.append(add);
  tr.append(addCell);
  return tr;
}
const rowTemplates = [makeRowTemplate(false), makeRowTemplate(true)];

function row(food) {
  const { largest, forAmount } = listed;
  const tr = rowTemplates[forAmount ? 1 : 0].cloneNode(true);
  tr.dataset.index = String(food.index);
  const [category, name, portion, kcal, kj, amountKcal, amountKj] = tr.children;
  const { highlights } = food; // none in exact mode
  writeMarked(category, food.category, highlights?.category);
  writeMarked(name.firstChild, food.food, highlights?.food);
  writeMarked(name.lastChild, food.category, highlights?.category, ` · ${food.portion}`);
  portion.textContent = food.portion;
  const [line, narrowKj] = kcal.children;
  line.firstChild.textContent = String(food.kcal);
  line.lastChild.firstChild.style.width = `${largest > 0 ? (food.kcal / largest) * 100 : 0}%`;
  narrowKj.textContent = `${food.kJ} kJ`;
  kj.textContent = String(food.kJ);
  if (forAmount) {
    // As the command does: a figure only where the portion is of the amount's kind, mass or volume.
    if (forAmount.fits(food.portion)) {
      const energyKj = String(kelvoran.energyIn(forAmount.measure, food.kJ));
      amountKcal.firstChild.textContent = String(kelvoran.energyIn(forAmount.measure, food.kcal));
      amountKcal.lastChild.textContent = `${energyKj} kJ`;
      amountKj.textContent = energyKj;
    } else {
      amountKcal.firstChild.textContent = amountKj.textContent = '–';
      amountKcal.lastChild.textContent = `per ${food.portion} only`;
      amountKcal.classList.add('none');
      amountKj.classList.add('none');
      amountKcal.title = amountKj.title = `given per ${food.portion}`;
    }
  }
  return tr;
}

// How many rows fill the window; the rest follow as the list scrolls.
function rowsPerStep() {
  return Math.ceil(window.innerHeight / MIN_ROW_PX);
}

function drawMore(howMany = rowsPerStep()) {
  const { foods, drawn } = listed;
  const end = Math.min(foods.length, drawn + howMany);
  if (end > drawn) {
    const batch = document.createDocumentFragment();
    for (let i = drawn; i < end; ++i) batch.append(row(foods[i]));
    rows.append(batch);
    if (drawn === 0) rows.firstElementChild.tabIndex = 0;
    listed.drawn = end;
  }
  const left = foods.length - end;
  showMore.hidden = left === 0;
  showMore.textContent = `Show ${Math.min(left, rowsPerStep())} more of ${left} left`;
}

function describe(found, range) {
  const where = categoryPicker.value === '' ? '' : ` in ${kelvoran.categories[categoryPicker.value].label}`;
  if (found === 0) return `No food found${where}`;
  const all = range.last - range.first + 1;
  if (found === all && query.value.trim() === '') return `${found} ${found === 1 ? 'food' : 'foods'}${where}`;
  return `${found} ${found === 1 ? 'food' : 'foods'} found${where}`;
}

function showTerms() {
  const terms = termsMode.checked ? termsOf(query.value) : [];
  if (terms.length === 0 && termList.hidden) return;
  termList.replaceChildren(...terms.map((term) => element('li', 'term', term)));
  termList.hidden = terms.length === 0;
}

// The sort as the address and the menu write it: '' for best match, else name, energy or table,
// with -desc for the other way.
function sortKey() {
  return state.sort === 'best' ? '' : `${state.sort}${state.descending ? '-desc' : ''}`;
}

function setSortFromKey(value) {
  const [key, order] = value.split('-');
  state.sort = ['name', 'energy', 'table'].includes(key) ? key : 'best';
  state.descending = (state.sort === 'name' || state.sort === 'energy') && order === 'desc';
}

function setSortHeads() {
  for (const [button, key] of [[sortName, 'name'], [sortEnergy, 'energy']]) {
    const direction = state.descending ? 'descending' : 'ascending';
    const sort = state.sort === key ? direction : 'none';
    if (button.parentElement.getAttribute('aria-sort') !== sort) button.parentElement.setAttribute('aria-sort', sort);
  }
  // Exact and all terms do not rank: their own order is the table's.
  const ranked = !exact.checked && !termsMode.checked;
  setText(sortPicker.options[0], ranked ? 'Best match' : 'Table order');
  const table = sortPicker.querySelector('option[value="table"]');
  if (table.hidden !== !ranked) table.hidden = !ranked;
  if (sortPicker.value !== sortKey()) sortPicker.value = sortKey();
}

// The folded switches' button says which of them are on, so that nothing set is out of sight.
function showOptionsSummary(forAmount) {
  const on = [termsMode.checked && 'all terms', exact.checked && 'exact',
    categoryPicker.value !== '' && categoryPicker.selectedOptions[0].textContent, forAmount?.measure && forAmount.text];
  setText($('options-summary'), on.filter(Boolean).join(' · '));
}

function describeFood(food, forAmount) {
  let text = `${food.food} (${food.category}): ${food.kcal} kcal, ${food.kJ} kJ per ${food.portion.slice(0, 3)} ${food.portion.slice(3)}`;
  if (forAmount?.measure) {
    text += forAmount.fits(food.portion)
      ? `; ${kelvoran.energyIn(forAmount.measure, food.kcal)} kcal, ${kelvoran.energyIn(forAmount.measure, food.kJ)} kJ in ${forAmount.text}`
      : `; no figure for ${forAmount.text}`;
  }
  return text;
}

// Searches, sorts and draws the first screenful; the count is announced now, or once typing pauses.
function refresh({ typing = false } = {}) {
  const range = selectedRange();
  const searched = searchFoods({ text: query.value, allTerms: termsMode.checked, exactly: exact.checked, range });
  const foods = sorted(searched.foods);
  const forAmount = amount();
  showUnitOf(forAmount);
  const usable = forAmount?.measure ? forAmount : null;
  if (usable) {
    const fitting = new Map(); // one question to the module per kind of portion
    usable.fits = (portion) => fitting.get(portion) ?? fitting.set(portion, kelvoran.portionFits(usable.measure, portion)).get(portion);
  }
  let note = forAmount?.problem ?? '';
  if (usable) {
    setText($('amount-head-kcal'), `in ${usable.text}`);
    setText($('amount-head-kj'), `in ${usable.text}`);
    const other = foods.find((food) => !usable.fits(food.portion))?.portion;
    if (other) note = `Foods given per ${other.slice(0, 3)} ${other.slice(3)} show no figure for ${usable.measure.volume ? 'a volume' : 'a mass'}.`;
  }
  setText(amountNote, note);
  for (const head of amountHeads) if (head.hidden !== !usable) head.hidden = !usable;

  const largest = foods.reduce((most, food) => Math.max(most, food.kcal), 0);
  // A keystroke that finds the same foods, marked and shown the same way, keeps the rows drawn.
  const same = listed.foods.length === foods.length && listed.foods.every((food, i) => sameRow(food, foods[i])) &&
    listed.largest === largest && listed.forAmount?.text === usable?.text && rows.childElementCount > 0;
  if (!same) {
    listed = { foods, drawn: 0, largest, forAmount: usable };
    rows.replaceChildren();
    drawMore();
  } else {
    listed.forAmount = usable;
  }
  const found = describe(foods.length, range);
  setText(count, found);
  const { unknownWords } = searched;
  const unknown = unknownWords.length > 0 ? `No food holds: ${unknownWords.join(', ')}` : '';
  setText(unknownNote, unknown);
  if (unknownNote.hidden !== !unknown) unknownNote.hidden = !unknown;
  const announced = unknown ? `${found}. ${unknown}` : found;
  clearTimeout(pendingAnnouncement);
  if (typing) pendingAnnouncement = setTimeout(() => { announcement.textContent = announced; }, TYPING_PAUSE_MS);
  else announcement.textContent = announced;
  showTerms();
  setSortHeads();
  showOptionsSummary(forAmount);
  const placeholder = termsMode.checked ? 'apple; juice' : "apple, rosti, mcdonald's";
  if (query.placeholder !== placeholder) query.placeholder = placeholder;
  setText(queryRule, exact.checked ? 'Exact: letter case is ignored, accents count.' : 'Letter case and accents are ignored.');
}

// The address holds the controls. Parameters of other features (a plate) are left as they are.
const ADDRESS_FIELDS = [
  { key: 'q', read: () => query.value, write: (value) => { query.value = value; } },
  { key: 'terms', read: () => (termsMode.checked ? '1' : ''), write: (value) => { termsMode.checked = value === '1'; } },
  { key: 'exact', read: () => (exact.checked ? '1' : ''), write: (value) => { exact.checked = value === '1'; } },
  {
    key: 'category',
    read: () => kelvoran.categories[categoryPicker.value]?.label ?? '',
    write: (value) => {
      const found = kelvoran.categories.findIndex((category) => category.label === value);
      categoryPicker.value = found < 0 ? '' : String(found);
    },
  },
  { key: 'amount', read: () => amountField.value, write: (value) => { amountField.value = value; } },
  {
    key: 'unit',
    read: () => (state.unit === amountUnit.options[0].value ? '' : state.unit),
    write: (value) => {
      state.unit = [...amountUnit.options].some((option) => option.value === value) ? value : amountUnit.options[0].value;
    },
  },
  { key: 'sort', read: sortKey, write: setSortFromKey },
];

function addressOfControls() {
  const parameters = new URLSearchParams(location.search);
  for (const { key, read } of ADDRESS_FIELDS) {
    const value = read();
    if (value === '') parameters.delete(key);
    else parameters.set(key, value);
  }
  parameters.delete(PLATE_KEY);
  for (const entry of plateEntries()) parameters.append(PLATE_KEY, entry);
  const search = parameters.toString();
  return `${location.pathname}${search ? `?${search}` : ''}${location.hash}`;
}

function controlsFromAddress({ storedPlate = false } = {}) {
  const parameters = new URLSearchParams(location.search);
  for (const { key, write } of ADDRESS_FIELDS) write(parameters.get(key) ?? '');
  const entries = parameters.getAll(PLATE_KEY);
  setPlateFromEntries(entries.length === 0 && storedPlate ? storedPlateEntries() : entries);
  const forAmount = amount();
  showUnitOf(forAmount);
}

// Each change is a history entry; a run of keystrokes is one, which the pause closes.
const addressHistory = { typingEntryOpen: false, closing: undefined };
function remember({ typing = false } = {}) {
  const address = addressOfControls();
  if (address !== `${location.pathname}${location.search}${location.hash}`) {
    if (typing && addressHistory.typingEntryOpen) history.replaceState(null, '', address);
    else history.pushState(null, '', address);
  }
  addressHistory.typingEntryOpen = typing;
  clearTimeout(addressHistory.closing);
  if (typing) addressHistory.closing = setTimeout(() => { addressHistory.typingEntryOpen = false; }, TYPING_PAUSE_MS);
}

function sortBy(key, firstDescending) {
  state.descending = state.sort === key ? !state.descending : firstDescending;
  state.sort = key;
  refresh();
  remember();
}

function moveTo(target) {
  if (!target) return;
  for (const tr of rows.querySelectorAll('tr[tabindex="0"]')) tr.tabIndex = -1;
  target.tabIndex = 0;
  target.focus();
}

function foodOfRow(tr) {
  return kelvoran.get(Number(tr.dataset.index));
}

// Enter on a row (or its + button) adds its food to the plate and focuses the item's amount.
function actOnRow(food) {
  addToPlate(food);
}

// A key typed on a row goes to the search box, at its end.
function typeIntoSearch(key) {
  query.focus();
  const end = query.value.length;
  if (key === 'Backspace') query.setRangeText('', Math.max(0, end - 1), end, 'end');
  else query.setRangeText(key, end, end, 'end');
  query.dispatchEvent(new Event('input', { bubbles: true }));
}

function onRowKey(event) {
  const current = event.target.closest('tr');
  if (!current || event.ctrlKey || event.metaKey || event.altKey) return;
  const next = () => {
    if (!current.nextElementSibling) drawMore();
    return current.nextElementSibling;
  };
  const last = () => {
    drawMore(listed.foods.length);
    return rows.lastElementChild;
  };
  const moves = {
    ArrowDown: next,
    ArrowUp: () => current.previousElementSibling ?? query,
    Home: () => rows.firstElementChild,
    End: last,
    Escape: () => query,
  };
  if (event.key in moves) {
    event.preventDefault();
    const target = moves[event.key]();
    if (target === query) query.focus();
    else moveTo(target);
  } else if (event.key === 'Enter') {
    event.preventDefault();
    actOnRow(foodOfRow(current));
  } else if ((event.key.length === 1 && event.key !== '/') || event.key === 'Backspace') {
    event.preventDefault();
    typeIntoSearch(event.key);
  }
}

// Ctrl+C on a focused row, with no text selected, copies the row as a line of text.
function onCopy(event) {
  const current = document.activeElement?.closest?.('#rows tr');
  if (!current || !document.getSelection()?.isCollapsed) return;
  event.preventDefault();
  event.clipboardData.setData('text/plain', describeFood(foodOfRow(current), listed.forAmount));
}

// Where a typed "/" is text; checkboxes, menus and buttons take no text.
function takesText(target) {
  if (target instanceof HTMLTextAreaElement || target?.isContentEditable) return true;
  return target instanceof HTMLInputElement && !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file'].includes(target.type);
}

function setOptionsOpen(open) {
  optionsToggle.setAttribute('aria-expanded', String(open));
  optionsPanel.classList.toggle('open', open);
}

function listenForNewVersions() {
  if (!('serviceWorker' in navigator)) return;
  const controlled = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    // The first worker takes over this same version; a later one brings a new version.
    if (controlled) $('new-version').hidden = false;
  });
  navigator.serviceWorker.register('service_worker.js').catch((error) => {
    console.warn(`This page will not work offline: ${error.message}`);
  });
}

// The plate: a meal of foods and amounts, summed by the module's sum(). An entry is an index with
// the amount as typed, or (from a shared address) an item as the kelvoran command takes it, which
// becomes an index and an amount once the module finds its food.
const PLATE_KEY = 'plate';
const PLATE_STORAGE = 'kelvoran-plate';
const CHART_ROW_PX = 30;
const plateView = {
  root: $('plate'),
  toggle: $('plate-toggle'),
  summary: $('plate-summary'),
  kcal: $('plate-kcal'),
  kj: $('plate-kj'),
  missing: $('plate-missing'),
  announcement: $('plate-announcement'),
  empty: $('plate-empty'),
  items: $('plate-items'),
  chart: $('plate-chart'),
  chartTitle: $('plate-chart-title'),
  clear: $('plate-clear'),
};
const folding = window.matchMedia('(max-width: 48rem)');
let plate = []; // { id, index, amount } or { id, text }
let nextPlateId = 1;
let plateAnnouncement;
// Where Enter in a new item's amount goes back to: the row it was added from.
let returnTo = null;

function plateEntries() {
  return plate.map((entry) => (entry.text !== undefined ? entry.text : `${entry.index}:${entry.amount}`));
}

function storedPlateEntries() {
  try {
    const stored = JSON.parse(localStorage.getItem(PLATE_STORAGE) ?? '[]');
    return Array.isArray(stored) ? stored.filter((entry) => typeof entry === 'string') : [];
  } catch {
    return []; // no storage, or something else stored under the name
  }
}

function storePlate() {
  try {
    if (plate.length === 0) localStorage.removeItem(PLATE_STORAGE);
    else localStorage.setItem(PLATE_STORAGE, JSON.stringify(plateEntries()));
  } catch {
    // Storage may be off; the address still holds the plate.
  }
}

function setPlateFromEntries(entries) {
  plate = entries.map((entry) => {
    const indexed = /^(\d+):(.*)$/s.exec(entry);
    return indexed ? { id: nextPlateId++, index: Number(indexed[1]), amount: indexed[2] } : { id: nextPlateId++, text: entry };
  });
  // An item typed whole becomes its record and amount once the module has read them both.
  const read = kelvoran.sum(plate.map((entry) => entry.text ?? ''));
  plate = plate.map((entry, i) => {
    const { food, amountText } = read.items[i];
    return entry.text !== undefined && food && amountText ? { id: entry.id, index: food.index, amount: amountText } : entry;
  });
  plateView.items.replaceChildren();
}

// The unit of a record's portion, for an amount typed as a bare number: g or ml.
const portionUnit = (food) => food.portion.replace(/^\d+/, '');

// What sum() takes for an entry: the typed amount read as the search's box reads it, with the
// record's own unit for a bare number.
function sumItemOf(entry) {
  if (entry.text !== undefined) return entry.text;
  const food = kelvoran.get(entry.index);
  const read = food ? readAmount(entry.amount, portionUnit(food)) : null;
  return { amount: read?.measure ? read.text : entry.amount, food: entry.index };
}

function setPlateOpen(open) {
  plateView.toggle.setAttribute('aria-expanded', String(open));
  plateView.root.classList.toggle('open', open);
}

function plateItemNode(entry) {
  const li = element('li', 'plate-item');
  li.dataset.id = String(entry.id);
  const line = element('div', 'plate-line');
  const input = element('input', 'plate-amount');
  input.type = 'text';
  input.inputMode = 'decimal';
  input.spellcheck = false;
  input.value = entry.text ?? entry.amount;
  const remove = element('button', 'plate-remove', '×');
  remove.type = 'button';
  line.append(element('span', 'plate-food'), input, element('span', 'plate-energy'), remove);
  li.append(line, element('p', 'plate-note'));
  return li;
}

const pageAmountHint = 'Type an amount, such as 150, 150 g or 0,5 l.';

function drawItem(li, entry, item) {
  const [line, note] = li.children;
  const [name, input, energy, remove] = line.children;
  // An item with no amount read has no record from the module: the entry's own index names it.
  const food = item.food ?? (entry.text === undefined ? kelvoran.get(entry.index) : null);
  const label = food?.food ?? entry.text ?? `Record ${entry.index}`;
  setText(name, label);
  if (food) name.title = `${food.category} · ${food.portion}`;
  const what = `${label} (item ${item.position})`;
  const inputName = entry.text !== undefined ? `Item ${item.position}` : `Amount of ${what}`;
  if (input.getAttribute('aria-label') !== inputName) input.setAttribute('aria-label', inputName);
  if (remove.getAttribute('aria-label') !== `Remove ${what}`) remove.setAttribute('aria-label', `Remove ${what}`);
  setText(energy, item.problem ? '–' : `${item.kcal} kcal · ${item.kJ} kJ`);
  const problem = item.problem === 'no-amount' && entry.text === undefined ? pageAmountHint : item.message;
  setText(note, problem || (item.converted ? `= ${item.converted.note}` : ''));
  note.classList.toggle('problem', Boolean(item.problem));
  input.setAttribute('aria-invalid', String(Boolean(item.problem)));
}

function drawChart(meal) {
  const { chart, chartTitle } = plateView;
  const shares = meal.total.kcal > 0 ? meal.items.filter((item) => item.kcal !== null) : [];
  chart.hidden = shares.length === 0;
  const parts = shares.map((item) => {
    const percent = Math.round((item.kcal / meal.total.kcal) * 100);
    return { name: item.food.food, percent, width: (item.kcal / meal.total.kcal) * 100 };
  });
  chartTitle.textContent = `Share of the total energy: ${parts.map(({ name, percent }) => `${name} ${percent}%`).join(', ')}`;
  const svg = (tag, attributes, text) => {
    const node = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
    if (text !== undefined) node.textContent = text;
    return node;
  };
  chart.setAttribute('height', String(parts.length * CHART_ROW_PX));
  chart.setAttribute('width', '100%');
  chart.replaceChildren(chartTitle, ...parts.flatMap(({ name, percent, width }, i) => {
    const top = i * CHART_ROW_PX;
    return [
      svg('text', { x: 0, y: top + 12, class: 'chart-label' }, name),
      svg('text', { x: '100%', y: top + 12, 'text-anchor': 'end', class: 'chart-percent' }, `${percent}%`),
      svg('rect', { x: 0, y: top + 16, width: '100%', height: 9, rx: 2, class: 'chart-track' }),
      svg('rect', { x: 0, y: top + 16, width: `${Math.max(width, 0.5)}%`, height: 9, rx: 2, class: 'chart-bar' }),
    ];
  }));
}

// Sums the plate and shows it: the items (kept in place while their amounts are typed), the total,
// the chart; then keeps it in storage.
function drawPlate({ typing = false } = {}) {
  const meal = kelvoran.sum(plate.map(sumItemOf));
  const { items } = plateView;
  const drawn = [...items.children];
  if (drawn.length !== plate.length || drawn.some((li, i) => li.dataset.id !== String(plate[i].id))) {
    const byId = new Map(drawn.map((li) => [li.dataset.id, li]));
    items.replaceChildren(...plate.map((entry) => byId.get(String(entry.id)) ?? plateItemNode(entry)));
  }
  plate.forEach((entry, i) => drawItem(items.children[i], entry, meal.items[i]));
  const { kcal, kJ } = meal.total;
  setText(plateView.kcal, String(kcal));
  setText(plateView.kj, String(kJ));
  const missing = meal.missing > 0 ? `(${meal.missing} of ${plate.length} not counted)` : '';
  setText(plateView.missing, missing);
  const count = `${plate.length} ${plate.length === 1 ? 'item' : 'items'}`;
  setText(plateView.summary, `${count} · ${kcal} kcal · ${kJ} kJ`);
  plateView.empty.hidden = plate.length > 0;
  plateView.clear.hidden = plate.length === 0;
  drawChart(meal);
  storePlate();
  const announced = `Plate: ${count}, ${kcal} kcal, ${kJ} kJ${missing ? ` ${missing}` : ''}`;
  clearTimeout(plateAnnouncement);
  plateAnnouncement = setTimeout(() => setText(plateView.announcement, announced), typing ? TYPING_PAUSE_MS : 0);
}

function amountInput(entryId) {
  return plateView.items.querySelector(`li[data-id="${entryId}"] .plate-amount`);
}

function addToPlate(food) {
  const box = amount();
  const fits = box?.measure && kelvoran.portionFits(box.measure, food.portion);
  const entry = { id: nextPlateId++, index: food.index, amount: fits ? box.text : `${food.portion.match(/^\d+/)[0]} ${portionUnit(food)}` };
  plate.push(entry);
  returnTo = { index: food.index, fold: folding.matches && plateView.toggle.getAttribute('aria-expanded') !== 'true' };
  if (folding.matches) setPlateOpen(true);
  drawPlate();
  remember();
  const input = amountInput(entry.id);
  input.focus();
  input.select();
}

// Back to the row the newest item came from, or else to the search.
function leavePlate() {
  const row = returnTo && rows.querySelector(`tr[data-index="${returnTo.index}"]`);
  if (returnTo?.fold) setPlateOpen(false);
  returnTo = null;
  if (row) moveTo(row);
  else query.focus();
}

function removeFromPlate(li) {
  const at = [...plateView.items.children].indexOf(li);
  plate.splice(at, 1);
  drawPlate();
  remember();
  const next = plateView.items.children[Math.min(at, plate.length - 1)];
  if (next) next.querySelector('.plate-amount').focus();
  else query.focus();
}

function startPlate() {
  const { items, toggle, clear } = plateView;
  items.addEventListener('input', (event) => {
    const li = event.target.closest('li');
    const entry = plate.find((candidate) => String(candidate.id) === li.dataset.id);
    if (entry.text !== undefined) entry.text = event.target.value;
    else entry.amount = event.target.value;
    drawPlate({ typing: true });
    remember({ typing: true });
  });
  items.addEventListener('keydown', (event) => {
    if (!event.target.classList.contains('plate-amount')) return;
    if (event.key === 'Enter' || event.key === 'Escape') {
      event.preventDefault();
      leavePlate();
    }
  });
  items.addEventListener('click', (event) => {
    const remove = event.target.closest('.plate-remove');
    if (remove) removeFromPlate(remove.closest('li'));
  });
  clear.addEventListener('click', () => {
    plate = [];
    drawPlate();
    remember();
    query.focus();
  });
  toggle.addEventListener('click', () => setPlateOpen(toggle.getAttribute('aria-expanded') !== 'true'));
}

async function start() {
  kelvoran = await load(new URL('./kelvoran.wasm', import.meta.url));
  kelvoran.categories.forEach((category, i) => categoryPicker.append(new Option(category.label, String(i))));
  controlsFromAddress({ storedPlate: true });
  // A plate from storage joins the address, so that the address says what the page shows.
  history.replaceState(null, '', addressOfControls());
  // The address is written at once: a reload at any moment keeps every key typed.
  query.addEventListener('input', () => { refresh({ typing: true }); remember({ typing: true }); });
  amountField.addEventListener('input', () => { refresh({ typing: true }); remember({ typing: true }); });
  amountUnit.addEventListener('change', () => { state.unit = amountUnit.value; refresh(); remember(); });
  for (const control of [termsMode, exact, categoryPicker]) control.addEventListener('change', () => { refresh(); remember(); });
  window.addEventListener('popstate', () => { controlsFromAddress(); refresh(); drawPlate(); });
  sortPicker.addEventListener('change', () => { setSortFromKey(sortPicker.value); refresh(); remember(); });
  sortName.addEventListener('click', () => sortBy('name', false));
  sortEnergy.addEventListener('click', () => sortBy('energy', true));
  rows.addEventListener('click', (event) => {
    const button = event.target.closest('.add-button');
    if (button) actOnRow(foodOfRow(button.closest('tr')));
  });
  startPlate();
  showMore.addEventListener('click', () => drawMore());
  new IntersectionObserver((entries, observer) => {
    if (!entries.some((entry) => entry.isIntersecting) || showMore.hidden) return;
    drawMore();
    // Observing anew reports again whether the button is still near, after the rows just drawn.
    observer.unobserve(showMore);
    observer.observe(showMore);
  }, { rootMargin: '0px 0px 600px 0px' }).observe(showMore);
  optionsToggle.addEventListener('click', () => setOptionsOpen(optionsToggle.getAttribute('aria-expanded') !== 'true'));
  $('reload').addEventListener('click', () => location.reload());
  $('controls').addEventListener('submit', (event) => event.preventDefault());
  query.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      moveTo(rows.firstElementChild);
    }
  });
  rows.addEventListener('keydown', onRowKey);
  document.addEventListener('copy', onCopy);
  document.addEventListener('keydown', (event) => {
    if (event.key === '/' && !takesText(event.target) && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      query.focus();
      query.select();
    }
  });
  refresh();
  drawPlate();
  document.documentElement.dataset.ready = 'true';
  listenForNewVersions();
}

start().catch((error) => {
  count.textContent = `The food table could not be loaded: ${error.message}`;
  throw error;
});
