// The food lookup page: every keystroke searches the module, best match first, and draws the rows
// on screen with the words found marked; more are drawn as the list scrolls. Beside it a plate sums
// a meal by the module's sum(). The controls and the plate live in the address (?q=...&plate=...),
// so a reload or a shared link shows the same. Texts reach the page only through textContent:
// nothing is inserted as HTML.
import { load } from './kelvoran.js';
import { Diary, EXPORT_FORMAT, EditionError, FIRST_EDITION, addDays, csvLine, dateKey, isDateKey, mealNameAt, newId, readChanges } from './diary.js';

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
const showEarlier = $('show-earlier');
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
let listed = { foods: [], first: 0, drawn: 0, largest: 0, forAmount: null };

// Into its one text node where it has one: the browser keeps the node and its box.
function writeText(node, text) {
  if (node.nodeType === Node.TEXT_NODE) node.data = text;
  else if (node.firstChild?.nodeType === Node.TEXT_NODE && node.firstChild === node.lastChild) node.firstChild.data = text;
  else node.textContent = text;
}

// Writes that change nothing still cost a style pass on every keystroke: only changes are written.
function setText(node, text) {
  if (node.textContent !== text) writeText(node, text);
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A category label joins its words ("Milk&DairyProducts"): it may break after "&", "," and ")" and
// before a capital that follows a small letter, never inside a word.
const LABEL_BREAK = /(?<=[a-z])(?=[A-Z])|(?<=[&,)])/;
const asIs = (text) => [text];
function breakable(text) {
  return text.split(LABEL_BREAK).flatMap((part, i) => (i === 0 ? [part] : [element('wbr'), part]));
}

// Writes text, then tail, into node, with the stretches of text in spans ([begin, end]) marked;
// split gives the pieces of a stretch (text, or where it may break). A cell that shows it already
// is left as it is.
function writeMarked(node, text, spans = [], tail = '', split = asIs) {
  const shown = `${text}\0${tail}\0${spans.join(';')}`;
  if (node.shownMarked === shown) return;
  node.shownMarked = shown;
  if (spans.length === 0 && split === asIs) {
    writeText(node, text + tail);
    return;
  }
  const parts = [];
  let at = 0;
  for (const [begin, end] of spans) {
    if (end <= at) continue;
    if (begin > at) parts.push(...split(text.slice(at, begin)));
    const mark = element('mark');
    mark.append(...split(text.slice(Math.max(begin, at), end)));
    parts.push(mark);
    at = end;
  }
  parts.push(...split(text.slice(at)), tail);
  node.replaceChildren(...parts);
}

// The terms of the box in terms mode, read by the module's grammar under the page's policy, 'pieces':
// every ";"-separated piece, trimmed, empty ones left out. A text the module refuses has none.
function termsOf(text) {
  try {
    return kelvoran.terms(text, { grammar: 'pieces' });
  } catch (error) {
    if (error instanceof RangeError) return [];
    throw error;
  }
}

function selectedRange() {
  const category = kelvoran.categories[categoryPicker.value];
  return category ?? { first: 0, last: kelvoran.foodCount - 1 };
}

// An answer as the page lists it: how many foods, and the food at a place in it.
class ListedAnswer {
  constructor(foods) {
    this.foods = foods;
    this.length = foods.length;
  }

  at(i) {
    return this.foods[i];
  }

  all() {
    return this.foods;
  }
}

// A ranked answer over every record, asked for a window at a time: the module ranks anew for each
// window, quickly; what costs is a row object for each answer (a thousand or more for one letter),
// so the page asks for the rows it draws.
const ANSWER_WINDOW = 100;
class WindowedAnswer {
  #rows = [];
  #ask;

  // ask(options): the search, with the options of a window.
  constructor(ask, first) {
    this.#ask = ask;
    this.length = first.total;
    this.#rows.push(...first.rows);
  }

  at(i) {
    if (i < 0 || i >= this.length) return undefined;
    if (this.#rows[i] === undefined) {
      // The window around i, from the first row not yet asked for.
      let start = Math.max(0, i - ANSWER_WINDOW / 2);
      while (this.#rows[start] !== undefined) ++start;
      const { rows: found } = this.#ask({ start, limit: ANSWER_WINDOW, countTotal: false });
      found.forEach((food, j) => { this.#rows[start + j] ??= food; });
    }
    return this.#rows[i];
  }

  all() {
    if (this.#rows.length < this.length || this.#rows.includes(undefined)) {
      this.#rows = [...this.#ask({}).rows];
    }
    return this.#rows;
  }
}

// The foods that the box and the switches ask for, and the words of the box that no food holds: the
// page's one way into the module's searches. The search ranks, best match first; exact and all
// terms list in table order.
function searchFoods({ text, allTerms, exactly, range, whole }) {
  // Every search starts at the range's first record; the range's last is kept here.
  const inRange = (foods) => new ListedAnswer(foods.filter((food) => food.index <= range.last));
  // Over every record, in the search's own order, the answer is asked for as it is drawn.
  const windowed = whole && range.first === 0 && range.last === kelvoran.foodCount - 1;
  try {
    const terms = allTerms ? termsOf(text) : null;
    if (exactly) return { foods: inRange(allTerms ? kelvoran.filterAll(terms, range.first) : kelvoran.findAll(text, range.first)), unknownWords: [] };
    const ask = allTerms ? (options) => kelvoran.searchTerms(terms, options) : (options) => kelvoran.search(text, options);
    // A keystroke draws a screenful at most.
    const found = ask(windowed ? { limit: rowsPerStep() } : { from: range.first });
    return { foods: windowed ? new WindowedAnswer(ask, found) : inRange(found.rows), unknownWords: allTerms ? [] : found.unknownWords, someWordsOnly: found.someWordsOnly };
  } catch (error) {
    // A text the module refuses (a lone surrogate, a NUL) finds nothing, as the command finds nothing.
    if (error instanceof RangeError) return { foods: new ListedAnswer([]), unknownWords: [] };
    throw error;
  }
}

// The largest energy of the records of a range, which the rows' bars are drawn against: the same
// food has the same bar in every answer.
const largestOfRange = new Map();
function largestIn(range) {
  const key = `${range.first}-${range.last}`;
  if (!largestOfRange.has(key)) {
    let largest = 0;
    for (let i = range.first; i <= range.last; ++i) largest = Math.max(largest, kelvoran.get(i)?.kcal ?? 0);
    largestOfRange.set(key, largest);
  }
  return largestOfRange.get(key);
}

function sorted(answer) {
  if (state.sort === 'best') return answer;
  const foods = answer.all();
  if (state.sort === 'table') return new ListedAnswer([...foods].sort((a, b) => a.index - b.index));
  const order = state.sort === 'name'
    ? (a, b) => collator.compare(a.food, b.food) || a.index - b.index
    : (a, b) => a.kcal - b.kcal || a.index - b.index;
  const list = [...foods].sort(order);
  return new ListedAnswer(state.descending ? list.reverse() : list);
}

// An amount box's text as amount() reads it: with its own unit ("250g", "250 g"), or else with
// unit; the module's grammar reads the number (a decimal comma too). Null for none, or a problem.
function readAmount(typed, unit) {
  const raw = typed.trim();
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
  const addCell = element('td', 'add');
  addCell.append(add);
  tr.append(addCell);
  return tr;
}
const rowTemplates = [makeRowTemplate(false), makeRowTemplate(true)];

// What narrow screens show in place of the columns they hide is written only there.
const narrowScreen = window.matchMedia('(max-width: 40rem)');

// What a row shows, as one key: a row that shows it already is left as it is.
function rowKey(food) {
  const { largest, forAmount } = listed;
  return `${food.index}|${food.spans?.join(';') ?? ''}|${largest}|${forAmount?.text ?? ''}|${narrowScreen.matches}`;
}

// Fills a row (new, or one drawn before for another food) with food.
function fillRow(tr, food) {
  const key = rowKey(food);
  if (tr.shown === key) return tr;
  tr.shown = key;
  const { largest, forAmount } = listed;
  tr.dataset.index = String(food.index);
  const [category, name, portion, kcal, kj, amountKcal, amountKj] = tr.children;
  const { highlights } = food; // none in exact mode
  writeMarked(category, food.category, highlights?.category, '', breakable);
  writeMarked(name.firstChild, food.food, highlights?.food);
  const narrow = narrowScreen.matches;
  if (narrow) writeMarked(name.lastChild, food.category, highlights?.category, ` · ${food.portion}`, breakable);
  else writeMarked(name.lastChild, '');
  const add = tr.lastChild.firstChild;
  const label = `Add ${food.food} to the plate`;
  if (add.title !== label) {
    add.title = label;
    add.setAttribute('aria-label', label);
  }
  setText(portion, food.portion);
  const [line, narrowKj] = kcal.children;
  setText(line.firstChild, String(food.kcal));
  line.lastChild.firstChild.style.width = `${largest > 0 ? (food.kcal / largest) * 100 : 0}%`;
  setText(narrowKj, narrow ? `${food.kJ} kJ` : '');
  setText(kj, String(food.kJ));
  if (forAmount) {
    // As the command does: converted at the food's density where the amount is of the other kind.
    const energy = forAmount.energyOf(food);
    const fits = Boolean(energy);
    if (fits) {
      const energyKj = String(energy.kJ);
      setText(amountKcal.firstChild, String(energy.kcal));
      setText(amountKcal.lastChild, narrow ? `${energyKj} kJ` : '');
      setText(amountKj, energyKj);
    } else {
      setText(amountKcal.firstChild, '–');
      setText(amountKj, '–');
      setText(amountKcal.lastChild, narrow ? `per ${food.portion} only` : '');
    }
    amountKcal.classList.toggle('none', !fits);
    amountKj.classList.toggle('none', !fits);
    amountKcal.title = amountKj.title = fits ? '' : `given per ${food.portion}`;
  }
  return tr;
}

const newRow = (food) => fillRow(rowTemplates[listed.forAmount ? 1 : 0].cloneNode(true), food);
const rowFits = (tr) => (tr.childElementCount > 6) === Boolean(listed.forAmount);

// How many rows fill the window; the rest follow as the list scrolls.
function rowsPerStep() {
  return Math.ceil(window.innerHeight / MIN_ROW_PX);
}

// How many rows a keystroke draws at once: those in view below the list's top (read from the layout
// the keystroke's own text already brought up to date), a few at least; the rest of a screenful
// follows while the page is idle.
const FIRST_ROWS = 4;
function rowsInView() {
  const top = rows.getBoundingClientRect().top;
  const rowPx = Math.max(MIN_ROW_PX, rows.firstElementChild?.getBoundingClientRect().height ?? MIN_ROW_PX);
  return Math.min(rowsPerStep(), Math.max(FIRST_ROWS, Math.ceil((window.innerHeight - Math.max(top, 0)) / rowPx) + 1));
}

function showEnds() {
  const { foods, first, drawn } = listed;
  const left = foods.length - drawn;
  showMore.hidden = left === 0;
  setText(showMore, `Show ${Math.min(left, rowsPerStep())} more of ${left} left`);
  showEarlier.hidden = first === 0;
  setText(showEarlier, `Show ${Math.min(first, rowsPerStep())} earlier of ${first} before`);
}

// Draws foods first to end - 1 in the rows there are, each left as it is where it shows the same
// food already: a keystroke rewrites only what changed, and builds no row it can reuse.
function drawWindow(first, end) {
  const { foods } = listed;
  end = Math.min(end, foods.length);
  const reused = Math.min(rows.childElementCount, end - first);
  for (let i = 0; i < reused; ++i) {
    const tr = rows.children[i];
    if (rowFits(tr)) fillRow(tr, foods.at(first + i));
    else tr.replaceWith(newRow(foods.at(first + i)));
  }
  if (rows.childElementCount > reused) {
    const after = document.createRange();
    if (reused === 0) after.selectNodeContents(rows);
    else {
      after.setStartAfter(rows.children[reused - 1]);
      after.setEndAfter(rows.lastElementChild);
    }
    after.deleteContents();
  }
  if (end - first > reused) {
    const batch = document.createDocumentFragment();
    for (let i = first + reused; i < end; ++i) batch.append(newRow(foods.at(i)));
    rows.append(batch);
  }
  Object.assign(listed, { first, drawn: end });
  if (rows.firstElementChild && !rows.querySelector('tr[tabindex="0"]')) rows.firstElementChild.tabIndex = 0;
  showEnds();
}

function drawMore(howMany = rowsPerStep()) {
  const { foods, drawn } = listed;
  const end = Math.min(foods.length, drawn + howMany);
  if (end > drawn) {
    const batch = document.createDocumentFragment();
    for (let i = drawn; i < end; ++i) batch.append(newRow(foods.at(i)));
    rows.append(batch);
    if (drawn === 0) rows.firstElementChild.tabIndex = 0;
    listed.drawn = end;
  }
  showEnds();
}

// Whether the list's ends are near the window, asked anew after the rows were drawn anew: the
// observer then says so even where it said so before.
let nearEnds;
function lookNearEnds() {
  for (const button of [showMore, showEarlier]) {
    nearEnds?.unobserve(button);
    nearEnds?.observe(button);
  }
}

// Draws a screenful by draw(howMany), a few rows at a time while the page is idle; then done().
const IDLE_SLICE_ROWS = 4;
const whenIdle = window.requestIdleCallback?.bind(window) ?? ((callback) => setTimeout(() => callback({ timeRemaining: () => 8 }), 0));
const drawing = new Set();
function drawWhenIdle(draw, done) {
  if (drawing.has(draw)) return;
  drawing.add(draw);
  let left = rowsPerStep();
  const list = listed.foods;
  const step = (deadline) => {
    // A slice at least each time, however little the idle time left.
    do {
      if (listed.foods !== list) break;
      draw(IDLE_SLICE_ROWS);
      left -= IDLE_SLICE_ROWS;
    } while (left > 0 && deadline.timeRemaining() > 0);
    if (left > 0 && listed.foods === list) whenIdle(step, { timeout: 500 });
    else {
      drawing.delete(draw);
      done();
    }
  };
  whenIdle(step, { timeout: 500 });
}

// The rows before the first drawn, a screenful: the page keeps its place as they come in above.
function drawEarlier(howMany = rowsPerStep()) {
  const { foods, first } = listed;
  const from = Math.max(0, first - howMany);
  if (from < first) {
    const batch = document.createDocumentFragment();
    for (let i = from; i < first; ++i) batch.append(newRow(foods.at(i)));
    rows.prepend(batch);
    listed.first = from;
  }
  showEnds();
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
    const energy = forAmount.energyOf(food);
    text += energy ? `; ${energy.kcal} kcal, ${energy.kJ} kJ in ${forAmount.text}` : `; no figure for ${forAmount.text}`;
  }
  return text;
}

// Searches, sorts and draws the first screenful; the count is announced now, or once typing pauses.
function refresh({ typing = false } = {}) {
  const range = selectedRange();
  const searched = searchFoods({ text: query.value, allTerms: termsMode.checked, exactly: exact.checked, range, whole: state.sort === 'best' });
  const foods = sorted(searched.foods);
  const forAmount = amount();
  showUnitOf(forAmount);
  const usable = forAmount?.measure ? forAmount : null;
  if (usable) {
    const energies = new Map(); // one question to the module per record drawn
    usable.energyOf = (food) => {
      if (!energies.has(food.index)) {
        const read = kelvoran.amountFor(food.index, usable.text);
        energies.set(food.index, read.problem ? null : read);
      }
      return energies.get(food.index);
    };
  }
  let note = forAmount?.problem ?? '';
  if (usable) {
    setText($('amount-head-kcal'), `in ${usable.text}`);
    setText($('amount-head-kj'), `in ${usable.text}`);
    // Foods given per the amount's own kind always have a figure: only the others are asked.
    const ownKind = usable.measure.volume ? '100ml' : '100g';
    // Of a ranked answer, the rows asked for so far: those drawn, and the rest of their window.
    const asked = foods instanceof WindowedAnswer ? Array.from({ length: Math.min(foods.length, ANSWER_WINDOW) }, (_, i) => foods.at(i)) : foods.all();
    const other = asked.find((food) => food.portion !== ownKind && !usable.energyOf(food))?.portion;
    if (other) note = `Foods given per ${kelvoran.amount(other).text} show no figure for ${usable.measure.volume ? 'a volume' : 'a mass'}.`;
    // As the command does, a food's own servings and measures count (a cup of rice): read once, then drawn again.
    if (!kelvoran.servingsLoaded) servingsReady().then(() => { if (kelvoran.servingsLoaded) refresh(); });
  }
  setText(amountNote, note);
  for (const head of amountHeads) if (head.hidden !== !usable) head.hidden = !usable;

  const largest = largestIn(range);
  // A new answer is drawn from its first row, a screenful, in the rows drawn already; an answer
  // that draws the same rows keeps the place scrolled to.
  const before = listed;
  listed = { ...listed, foods, largest, forAmount: usable };
  const keeps = before.foods.length === foods.length && before.drawn > 0 &&
    [...rows.children].every((tr, i) => tr.shown === rowKey(foods.at(before.first + i)));
  if (keeps) showEnds();
  else {
    drawWindow(0, rowsInView());
    lookNearEnds();
  }
  const found = describe(foods.length, range);
  setText(count, found);
  const { unknownWords, someWordsOnly } = searched;
  const unknown = unknownWords.length > 0 ? `No food holds: ${unknownWords.join(', ')}`
    : someWordsOnly ? 'No food holds every word: the foods shown hold some of them' : '';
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

// The address holds the controls and the day shown. Other parameters are left as they are.
const ADDRESS_FIELDS = [
  { key: 'q', read: () => query.value, write: (value) => { query.value = value; }, typed: () => query.value !== '' },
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
  { key: 'amount', read: () => amountField.value, write: (value) => { amountField.value = value; }, typed: () => amountField.value !== '' },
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
  if (shownDay === today) parameters.delete(DAY_KEY);
  else parameters.set(DAY_KEY, shownDay);
  const search = parameters.toString();
  return `${location.pathname}${search ? `?${search}` : ''}${location.hash}`;
}

// Text typed before the page was ready is kept over the address's.
function controlsFromAddress({ keepTyped = false } = {}) {
  const parameters = new URLSearchParams(location.search);
  for (const { key, write, typed } of ADDRESS_FIELDS) {
    if (!(keepTyped && typed?.() )) write(parameters.get(key) ?? '');
  }
  const day = parameters.get(DAY_KEY);
  shownDay = isDateKey(day) ? day : today;
  const forAmount = amount();
  showUnitOf(forAmount);
}

// Each change is a history entry; a run of keystrokes is one, which the pause closes. The typed
// address is written once typing rests a moment, one write for the keys typed meanwhile: a write
// costs milliseconds, and the browser fetches and decodes the icon again at each new address.
const ADDRESS_REST_MS = 250;
const addressHistory = { typingEntryOpen: false, closing: undefined, writing: undefined, typed: null, typedAddress: '' };
const currentAddress = () => `${location.pathname}${location.search}${location.hash}`;

function writeTypedAddress() {
  clearTimeout(addressHistory.writing);
  if (addressHistory.typed === null) return;
  const push = addressHistory.typed === 'push';
  addressHistory.typed = null;
  const address = addressHistory.typedAddress;
  if (address === currentAddress()) return;
  if (push) history.pushState(null, '', address);
  else history.replaceState(null, '', address);
}

function remember({ typing = false } = {}) {
  clearTimeout(addressHistory.closing);
  if (typing) {
    // The address as typed now: a change after it, before it is written, is an entry of its own.
    addressHistory.typedAddress = addressOfControls();
    if (addressHistory.typed === null) addressHistory.typed = addressHistory.typingEntryOpen ? 'replace' : 'push';
    clearTimeout(addressHistory.writing);
    addressHistory.writing = setTimeout(writeTypedAddress, ADDRESS_REST_MS);
    addressHistory.typingEntryOpen = true;
    addressHistory.closing = setTimeout(() => { addressHistory.typingEntryOpen = false; }, TYPING_PAUSE_MS);
    return;
  }
  writeTypedAddress();
  addressHistory.typingEntryOpen = false;
  const address = addressOfControls();
  if (address !== currentAddress()) history.pushState(null, '', address);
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
  const previous = () => {
    if (!current.previousElementSibling) drawEarlier();
    return current.previousElementSibling ?? query;
  };
  // Home and End draw the list's first or last screenful in place of the rows drawn.
  const first = () => {
    if (listed.first > 0) drawWindow(0, rowsPerStep());
    return rows.firstElementChild;
  };
  const last = () => {
    if (listed.drawn < listed.foods.length) drawWindow(Math.max(0, listed.foods.length - rowsPerStep()), listed.foods.length);
    return rows.lastElementChild;
  };
  const moves = {
    ArrowDown: next,
    ArrowUp: previous,
    Home: first,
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

// Every open tab offers a new version, the first one too: a tab's first controller is the version it
// shows (a first visit gets one when the worker starts), each later one a new version.
function listenForNewVersions() {
  if (!('serviceWorker' in navigator)) return;
  let controlled = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (controlled) $('new-version').hidden = false;
    controlled = true;
  });
  navigator.serviceWorker.register('service_worker.js').then((registration) => {
    // A tab left open looks for a new version when it is shown again.
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') registration.update().catch(() => {});
    });
  }, (error) => {
    console.warn(`This page will not work offline: ${error.message}`);
  });
}

// The plate: the meals of a day, kept in the diary (diary.js), each summed by the module's sum(),
// and the day's total summed by it too. An item is an index with the amount as typed, or (from a
// shared address) an item as the kelvoran command takes it, which becomes an index and an amount
// once the module finds its food. A shared address (?plate=...) becomes a new meal of today, beside
// the meals kept; the page computes no energy itself.
const PLATE_KEY = 'plate';
const DAY_KEY = 'day';
const OLD_PLATE_STORAGE = 'kelvoran-plate'; // the one plate kept before there were days
const CHART_ROW_PX = 30;
const WEEK_DAYS = 7;
const plateView = {
  root: $('plate'),
  toggle: $('plate-toggle'),
  summary: $('plate-summary'),
  dayLabel: $('day-label'),
  kcal: $('plate-kcal'),
  kj: $('plate-kj'),
  missing: $('plate-missing'),
  announcement: $('plate-announcement'),
  empty: $('plate-empty'),
  meals: $('meals'),
  note: $('diary-note'),
  day: $('day'),
  targetField: $('meal-target-field'),
  target: $('meal-target'),
  newMealName: $('new-meal-name'),
  chart: $('plate-chart'),
  chartTitle: $('plate-chart-title'),
  week: $('week-chart'),
  weekTitle: $('week-chart-title'),
};
const folding = window.matchMedia('(max-width: 48rem)');
const weekdayName = new Intl.DateTimeFormat('en', { weekday: 'short' });
const longDate = new Intl.DateTimeFormat('en', { weekday: 'long', day: 'numeric', month: 'long' });
let diary;
let today = dateKey(new Date());
let shownDay = today;
let meals = []; // the day's meals as last read or saved: { id, revision, name, items: [{ id, index, amount } | { id, text }] }
let targetMealId = null; // where a food added goes
let plateAnnouncement;
// Where Enter in a new item's amount goes back to: the row it was added from.
let returnTo = null;

const dateOf = (key) => { const [year, month, day] = key.split('-').map(Number); return new Date(year, month - 1, day); };

function dayName(key) {
  if (key === today) return 'Today';
  if (key === addDays(today, -1)) return 'Yesterday';
  return longDate.format(dateOf(key));
}

function showNote(text, { problem = false } = {}) {
  setText(plateView.note, text);
  plateView.note.hidden = text === '';
  plateView.note.classList.toggle('problem', problem);
}

// Storage may be off (a private window in some browsers): the page still sums, and says it keeps nothing.
function memoryStorage() {
  const kept = new Map();
  return {
    get length() { return kept.size; },
    key: (i) => [...kept.keys()][i] ?? null,
    getItem: (key) => kept.get(key) ?? null,
    setItem: (key, value) => kept.set(key, String(value)),
    removeItem: (key) => kept.delete(key),
  };
}

// The food list's edition, written into the page by the build: the indices kept are of it.
const FOOD_EDITION = Number(document.documentElement.dataset.foodEdition);
const EDITION_KEY = 'edition';

// An item whose record left the list: its amount and the food's name as text, which the module
// reads anew (as a shared item is read), marked so that the plate says what happened.
function retiredItem(item, record) {
  const fields = record.split(',').slice(0, -3).join(','); // portion, kcal and kJ hold no comma
  const category = kelvoran.categories.find(({ label }) => fields.startsWith(`${label},`));
  const name = category ? fields.slice(category.label.length + 1) : fields;
  const unit = record.split(',').at(-3).replace(/^\d+/, '');
  const amount = readAmount(item.amount, unit);
  return { id: item.id, text: `${amount?.measure ? amount.text : item.amount} ${name}`, gone: name };
}

function openDiary() {
  const options = { edition: FOOD_EDITION, retired: retiredItem };
  try {
    localStorage.setItem('kelvoran-probe', '1');
    localStorage.removeItem('kelvoran-probe');
    return new Diary(localStorage, options);
  } catch {
    showNote('This browser keeps nothing for this page: the meals go when it closes.', { problem: true });
    return new Diary(memoryStorage(), options);
  }
}

// The list's changes since older editions, read once when something kept or given is older: a few
// KB, which the worker keeps once asked for.
let changesRead = null;
function readListChanges() {
  changesRead ??= fetch(new URL('./changed_records.tsv', import.meta.url))
    .then((response) => (response.ok ? response.text() : Promise.reject(new Error(response.statusText))))
    .then((text) => { diary.changes = readChanges(text); return true; })
    .catch(() => {
      changesRead = null;
      showNote('Foods kept with an older edition of the food list could not be looked up in its changes: they are shown as kept, and some may name other foods.', { problem: true });
      return false;
    });
  return changesRead;
}

// Items from an address or the old plate: a record and amount ("827:150g"), or an item as the
// command takes it, which becomes its record and amount once the module has read them both. The
// indices are of the given edition.
function itemsOfEntries(entries, edition = FOOD_EDITION) {
  const given = diary.upgrade(entries.map((entry) => {
    const indexed = /^(\d+):(.*)$/s.exec(entry);
    return indexed ? { index: Number(indexed[1]), amount: indexed[2] } : { text: entry };
  }), edition);
  const read = kelvoran.sum(given.map((item) => item.text ?? ''), { lines: false }); // one item an entry
  return given.map((item, i) => {
    const { food, amountText } = read.items[i];
    return item.text !== undefined && food && amountText ? { index: food.index, amount: amountText } : item;
  });
}

const entryOf = (item) => (item.text !== undefined ? item.text : `${item.index}:${item.amount}`);

// The edition of a shared address's indices: the first where it names none (links made before).
function sharedEdition(parameters) {
  const edition = Number(parameters.get(EDITION_KEY) ?? FIRST_EDITION);
  return Number.isInteger(edition) && edition >= FIRST_EDITION ? edition : FIRST_EDITION;
}

// Whether what is kept or given names foods by an older edition of the list than the page's.
function givesOlder() {
  const parameters = new URLSearchParams(location.search);
  let oldPlate = false;
  try {
    oldPlate = localStorage.getItem(OLD_PLATE_STORAGE) !== null;
  } catch {
    // no storage
  }
  return oldPlate || diary.keepsOlder() || (parameters.has(PLATE_KEY) && sharedEdition(parameters) < FOOD_EDITION);
}

// A shared address's plate becomes a new meal of today; the plate kept before days, a meal too.
function takeInPlates() {
  const parameters = new URLSearchParams(location.search);
  const shared = parameters.getAll(PLATE_KEY);
  const edition = sharedEdition(parameters);
  let old = [];
  try {
    const stored = JSON.parse(localStorage.getItem(OLD_PLATE_STORAGE) ?? '[]');
    old = Array.isArray(stored) ? stored.filter((entry) => typeof entry === 'string') : [];
    localStorage.removeItem(OLD_PLATE_STORAGE);
  } catch {
    // no storage, or something else under the name
  }
  // The one plate was kept before editions were, by the first list.
  if (old.length > 0) diary.addMeal(today, mealNameAt(new Date()), itemsOfEntries(old, FIRST_EDITION));
  if (shared.length === 0) return;
  if (edition > FOOD_EDITION) {
    // Its indices mean foods this page does not know: left in the address for the newer page.
    showNote('This link was made by a newer version of this page: reload the page to open its meal.', { problem: true });
    return;
  }
  const meal = diary.addMeal(today, 'Shared meal', itemsOfEntries(shared, edition));
  targetMealId = meal.id;
  shownDay = today;
  const kept = diary.meals(today).length - 1;
  showNote(`The shared link's ${meal.items.length === 1 ? 'item was' : `${meal.items.length} items were`} added to today as a new meal, "${meal.name}"${kept > 0 ? `, beside the ${kept === 1 ? 'meal' : `${kept} meals`} kept` : ''}.`);
  // Taken in once: a reload must not add it again.
  parameters.delete(PLATE_KEY);
  parameters.delete(EDITION_KEY);
  const search = parameters.toString();
  history.replaceState(null, '', `${location.pathname}${search ? `?${search}` : ''}${location.hash}`);
}

// A record's portion as an amount, read and written by the module ("100 g"), and its unit, for an
// amount typed as a bare number: g or ml.
const portionAmount = (food) => kelvoran.amount(food.portion);
const portionUnit = (food) => (portionAmount(food).volume ? 'ml' : 'g');

// What sum() takes for an item: the typed amount read as the search's box reads it, with the
// record's own unit for a bare number.
function sumItemOf(item) {
  if (item.text !== undefined) return item.text;
  const food = kelvoran.get(item.index);
  const read = food ? readAmount(item.amount, portionUnit(food)) : null;
  return { amount: read?.measure ? read.text : item.amount, food: item.index };
}

const sumOf = (items) => kelvoran.sum(items.map(sumItemOf), { lines: false });

function setPlateOpen(open) {
  plateView.toggle.setAttribute('aria-expanded', String(open));
  plateView.root.classList.toggle('open', open);
}

function button(className, text, label) {
  const node = element('button', className, text);
  node.type = 'button';
  if (label) node.setAttribute('aria-label', label);
  return node;
}

function plateItemNode(item) {
  const li = element('li', 'plate-item');
  li.dataset.id = item.id;
  const line = element('div', 'plate-line');
  const input = element('input', 'plate-amount');
  input.type = 'text';
  input.inputMode = 'text'; // servings are words: "2 slices", "1 cup"
  input.spellcheck = false;
  line.append(element('span', 'plate-food'), input, element('span', 'plate-energy'), button('plate-remove', '×'));
  li.append(line, element('p', 'plate-note'));
  return li;
}

function mealNode(meal) {
  const section = element('section', 'meal');
  section.dataset.id = meal.id;
  const head = element('div', 'meal-head');
  const name = element('input', 'meal-name');
  name.type = 'text';
  name.setAttribute('list', 'meal-names');
  head.append(name, element('span', 'meal-total'));
  const actions = element('p', 'meal-actions');
  const share = element('a', 'meal-share', 'Link');
  actions.append(button('meal-copy', 'Copy to today'), share, button('meal-remove', 'Remove'));
  section.append(head, element('ol', 'plate-items'), actions);
  return section;
}

const pageAmountHint = 'Type an amount, such as 150, 150 g, 0,5 l, 2 slices or 1 cup.';

// The servings are read once, when the plate first shows an item (or a shared link names items by
// their servings), and the plate is drawn again with them.
let servingsLoading = null;
function servingsReady() {
  servingsLoading ??= fetch(new URL('./kelvoran_servings.tsv', import.meta.url))
    .then((answer) => (answer.ok ? answer.text() : Promise.reject(new Error(String(answer.status)))))
    .then((table) => { kelvoran.loadServings(table); })
    .catch(() => { servingsLoading = null; }); // offline on a first visit: asked again at the next drawing
  return servingsLoading;
}
let servingsAwaited = false;
function askForServings() {
  if (servingsAwaited || kelvoran.servingsLoaded) return;
  servingsAwaited = true;
  servingsReady().then(() => { servingsAwaited = false; if (kelvoran.servingsLoaded) drawPlate(); });
}

// The food's servings offered beside its amount box ("1 medium", "1 slice"), one list a food.
function servingsListOf(food) {
  const id = `servings-${food.index}`;
  if (document.getElementById(id)) return id;
  const servings = kelvoran.servings(food.index) ?? [];
  if (servings.length === 0) return null;
  const list = element('datalist');
  list.id = id;
  for (const { serving, amount, kcal } of servings) list.append(new Option(`1 ${serving} · ${amount.text} · ${kcal} kcal`, `1 ${serving}`));
  document.body.append(list);
  return id;
}

function drawItem(li, meal, item, summed) {
  const [line, note] = li.children;
  const [name, input, energy, remove] = line.children;
  askForServings();
  const typed = item.text ?? item.amount;
  // Only another tab's newer change differs from what was typed here.
  if (input.value !== typed) input.value = typed;
  // An item with no amount read has no record from the module: the item's own index names it.
  const food = summed.food ?? (item.text === undefined ? kelvoran.get(item.index) : null);
  const label = food?.food ?? item.text ?? `Record ${item.index}`;
  setText(name, label);
  if (food) name.title = `${food.category} · ${food.portion}`;
  const offered = food && item.text === undefined && kelvoran.servingsLoaded ? servingsListOf(food) : null;
  if (offered && input.getAttribute('list') !== offered) input.setAttribute('list', offered);
  const what = `${label} (${meal.name || 'meal'}, item ${summed.position})`;
  const inputName = item.text !== undefined ? `Item ${summed.position} of ${meal.name || 'the meal'}` : `Amount of ${what}`;
  if (input.getAttribute('aria-label') !== inputName) input.setAttribute('aria-label', inputName);
  if (remove.getAttribute('aria-label') !== `Remove ${what}`) remove.setAttribute('aria-label', `Remove ${what}`);
  setText(energy, summed.problem ? '–' : `${summed.kcal} kcal · ${summed.kJ} kJ`);
  const problem = summed.problem === 'no-amount' && item.text === undefined ? pageAmountHint : summed.message;
  const said = problem || (summed.converted ? `= ${summed.converted.note}` : '');
  // An item whose record left the food list says so until it is typed anew.
  const gone = item.gone === undefined ? '' : `${item.gone} is no longer in the food list: read by its name.`;
  setText(note, [gone, said].filter(Boolean).join(' '));
  note.classList.toggle('problem', Boolean(summed.problem));
  input.setAttribute('aria-invalid', String(Boolean(summed.problem)));
}

function drawMeal(section, meal, sum) {
  const [head, list, actions] = section.children;
  const [name, total] = head.children;
  if (name.value !== meal.name) name.value = meal.name;
  if (name.getAttribute('aria-label') !== 'Name of the meal') name.setAttribute('aria-label', 'Name of the meal');
  const missing = sum.missing > 0 ? ` (${sum.missing} not counted)` : '';
  setText(total, `${sum.total.kcal} kcal · ${sum.total.kJ} kJ${missing}`);
  const drawn = [...list.children];
  if (drawn.length !== meal.items.length || drawn.some((li, i) => li.dataset.id !== meal.items[i].id)) {
    const byId = new Map(drawn.map((li) => [li.dataset.id, li]));
    list.replaceChildren(...meal.items.map((item) => byId.get(item.id) ?? plateItemNode(item)));
  }
  if (list.getAttribute('aria-label') !== `Items of ${meal.name || 'the meal'}`) list.setAttribute('aria-label', `Items of ${meal.name || 'the meal'}`);
  meal.items.forEach((item, i) => drawItem(list.children[i], meal, item, sum.items[i]));
  const [copy, share, remove] = actions.children;
  copy.hidden = shownDay === today;
  const mealName = meal.name || 'the meal';
  if (copy.getAttribute('aria-label') !== `Copy ${mealName} to today`) copy.setAttribute('aria-label', `Copy ${mealName} to today`);
  if (remove.getAttribute('aria-label') !== `Remove ${mealName}`) remove.setAttribute('aria-label', `Remove ${mealName}`);
  const parameters = new URLSearchParams();
  for (const item of meal.items) parameters.append(PLATE_KEY, entryOf(item));
  if (meal.items.some((item) => item.index !== undefined)) parameters.set(EDITION_KEY, String(FOOD_EDITION));
  share.href = `./?${parameters}`;
  share.hidden = meal.items.length === 0;
  share.setAttribute('aria-label', `Link to share ${mealName}`);
  share.title = 'Opens as a new meal beside the meals kept';
}

const svgNode = (tag, attributes, text) => {
  const node = document.createElementNS('http://www.w3.org/2000/svg', tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== undefined) node.textContent = text;
  return node;
};

// The day: each meal's share of its energy.
function drawChart(sums, dayTotal) {
  const { chart, chartTitle } = plateView;
  const parts = dayTotal.kcal > 0 ? meals.map((meal, i) => ({ name: meal.name || 'Meal', kcal: sums[i].total.kcal })).filter((part) => part.kcal > 0) : [];
  chart.hidden = parts.length === 0;
  for (const part of parts) {
    part.percent = Math.round((part.kcal / dayTotal.kcal) * 100);
    part.width = (part.kcal / dayTotal.kcal) * 100;
  }
  chartTitle.textContent = `Share of the day's energy: ${parts.map(({ name, percent }) => `${name} ${percent}%`).join(', ')}`;
  chart.setAttribute('height', String(parts.length * CHART_ROW_PX));
  chart.setAttribute('width', '100%');
  chart.replaceChildren(chartTitle, ...parts.flatMap(({ name, percent, width }, i) => {
    const top = i * CHART_ROW_PX;
    return [
      svgNode('text', { x: 0, y: top + 12, class: 'chart-label' }, name),
      svgNode('text', { x: '100%', y: top + 12, 'text-anchor': 'end', class: 'chart-percent' }, `${percent}%`),
      svgNode('rect', { x: 0, y: top + 16, width: '100%', height: 9, rx: 2, class: 'chart-track' }),
      svgNode('rect', { x: 0, y: top + 16, width: `${Math.max(width, 0.5)}%`, height: 9, rx: 2, class: 'chart-bar' }),
    ];
  }));
}

// The seven days up to the day shown: each day's total, summed by the module.
function drawWeek(dayTotal) {
  const { week, weekTitle } = plateView;
  const days = Array.from({ length: WEEK_DAYS }, (_, i) => addDays(shownDay, i - WEEK_DAYS + 1)).map((key) => ({
    key,
    kcal: key === shownDay ? dayTotal.kcal : sumOf(diary.meals(key).flatMap((meal) => meal.items)).total.kcal,
  }));
  const most = Math.max(...days.map((day) => day.kcal));
  weekTitle.textContent = `Energy of the seven days to ${dayName(shownDay)}: ${days.map((day) => `${longDate.format(dateOf(day.key))} ${day.kcal} kcal`).join(', ')}`;
  const height = 64;
  week.setAttribute('height', String(height + 16));
  week.setAttribute('width', '100%');
  week.replaceChildren(weekTitle, ...days.flatMap((day, i) => {
    const share = most > 0 ? day.kcal / most : 0;
    const bar = Math.max(share * height, day.kcal > 0 ? 2 : 0);
    const x = `${(i / WEEK_DAYS) * 100 + 1.5}%`;
    return [
      svgNode('rect', { x, y: height - bar, width: `${100 / WEEK_DAYS - 3}%`, height: bar, rx: 2, class: day.key === shownDay ? 'chart-bar' : 'chart-bar other-day' }),
      svgNode('text', { x: `${((i + 0.5) / WEEK_DAYS) * 100}%`, y: height + 13, 'text-anchor': 'middle', class: 'chart-label' }, weekdayName.format(dateOf(day.key)).slice(0, 2)),
    ];
  }));
}

function drawTargets() {
  const { target, targetField } = plateView;
  if (!meals.some((meal) => meal.id === targetMealId)) targetMealId = meals.at(-1)?.id ?? null;
  const wanted = meals.map((meal) => [meal.id, meal.name || 'Meal']);
  const shown = [...target.options].map((option) => [option.value, option.textContent]);
  if (JSON.stringify(wanted) !== JSON.stringify(shown)) target.replaceChildren(...wanted.map(([id, name]) => new Option(name, id)));
  if (targetMealId && target.value !== targetMealId) target.value = targetMealId;
  targetField.hidden = meals.length < 2;
}

// Sums the day and shows it: each meal (kept in place while its amounts are typed), the day's
// total, the charts; the totals are announced once typing pauses.
function drawPlate({ typing = false } = {}) {
  const sums = meals.map((meal) => sumOf(meal.items));
  const items = meals.flatMap((meal) => meal.items);
  const day = sumOf(items);
  const list = plateView.meals;
  const drawn = [...list.children];
  if (drawn.length !== meals.length || drawn.some((section, i) => section.dataset.id !== meals[i].id)) {
    const byId = new Map(drawn.map((section) => [section.dataset.id, section]));
    list.replaceChildren(...meals.map((meal) => byId.get(meal.id) ?? mealNode(meal)));
  }
  meals.forEach((meal, i) => drawMeal(list.children[i], meal, sums[i]));
  const { kcal, kJ } = day.total;
  setText(plateView.dayLabel, dayName(shownDay));
  if (plateView.day.value !== shownDay) plateView.day.value = shownDay;
  $('day-today').hidden = shownDay === today;
  setText(plateView.kcal, String(kcal));
  setText(plateView.kj, String(kJ));
  const missing = day.missing > 0 ? `(${day.missing} of ${items.length} not counted)` : '';
  setText(plateView.missing, missing);
  const count = `${items.length} ${items.length === 1 ? 'item' : 'items'}`;
  setText(plateView.summary, `${count} · ${kcal} kcal · ${kJ} kJ`);
  plateView.empty.hidden = meals.length > 0;
  drawTargets();
  drawChart(sums, day.total);
  drawWeek(day.total);
  const perMeal = meals.map((meal, i) => `${meal.name || 'Meal'} ${sums[i].total.kcal} kcal`).join(', ');
  const announced = `${dayName(shownDay)}: ${count}, ${kcal} kcal, ${kJ} kJ${missing ? ` ${missing}` : ''}${perMeal ? `. ${perMeal}` : ''}`;
  clearTimeout(plateAnnouncement);
  plateAnnouncement = setTimeout(() => setText(plateView.announcement, announced), typing ? TYPING_PAUSE_MS : 0);
}

// The day as kept, drawn anew: after another tab's change, a conflict, or another day chosen.
function readDay() {
  meals = diary.meals(shownDay);
  drawPlate();
}

// Saves a meal changed here; where another tab changed it first, its version is kept and shown.
function saveMeal(meal, { typing = false } = {}) {
  const { meal: saved, conflict } = diary.saveMeal(shownDay, meal);
  if (saved) {
    meals = meals.map((kept) => (kept.id === saved.id ? saved : kept));
    drawPlate({ typing });
    return;
  }
  showNote(conflict ? `"${conflict.name}" was changed in another tab: that newer version is shown, and this change was not kept.`
    : `"${meal.name}" was removed in another tab.`, { problem: true });
  readDay();
}

const mealOfNode = (node) => meals.find((meal) => meal.id === node.closest('section.meal')?.dataset.id);

function amountInput(itemId) {
  return plateView.meals.querySelector(`li[data-id="${itemId}"] .plate-amount`);
}

function addToPlate(food) {
  const box = amount();
  const fits = box?.measure && kelvoran.amountFor(food.index, box.text).problem === null;
  const item = { id: newId(), index: food.index, amount: fits ? box.text : portionAmount(food).text };
  let meal = meals.find((candidate) => candidate.id === targetMealId);
  if (!meal) {
    meal = diary.addMeal(shownDay, mealNameAt(new Date()));
    meals = [...meals, meal];
    targetMealId = meal.id;
  }
  returnTo = { index: food.index, fold: folding.matches && plateView.toggle.getAttribute('aria-expanded') !== 'true' };
  if (folding.matches) setPlateOpen(true);
  saveMeal({ ...meal, items: [...meal.items, item] });
  const input = amountInput(item.id);
  if (!input) return; // not kept: the meal went in another tab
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
  const meal = mealOfNode(li);
  const at = meal.items.findIndex((item) => item.id === li.dataset.id);
  const list = li.parentElement;
  saveMeal({ ...meal, items: meal.items.filter((_, i) => i !== at) });
  const next = list.children[Math.min(at, list.children.length - 1)];
  if (next) next.querySelector('.plate-amount').focus();
  else list.closest('section.meal')?.querySelector('.meal-name').focus();
}

function showDay(key) {
  if (!isDateKey(key)) return;
  shownDay = key;
  showNote('');
  readDay();
  remember();
}

function addMeal(name, items = [], day = shownDay) {
  const meal = diary.addMeal(day, name || mealNameAt(new Date()), items);
  if (day === shownDay) {
    meals = [...meals, meal];
    targetMealId = meal.id;
    drawPlate();
  }
  return meal;
}

function download(name, type, text) {
  const link = element('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

// Every item of the diary, a line each, with its energy as the module sums it.
function diaryCsv() {
  const lines = [csvLine(['date', 'meal', 'index', 'food', 'amount', 'kcal', 'kJ', 'problem'])];
  for (const date of diary.dates()) {
    for (const meal of diary.meals(date)) {
      const sum = sumOf(meal.items);
      meal.items.forEach((item, i) => {
        const summed = sum.items[i];
        lines.push(csvLine([date, meal.name, summed.food?.index ?? '', summed.food?.food ?? item.text ?? '', item.amount ?? summed.amountText,
          summed.kcal ?? '', summed.kJ ?? '', summed.message]));
      });
    }
  }
  return `${lines.join('\r\n')}\r\n`;
}

async function importDiary(file) {
  try {
    const data = JSON.parse(await file.text());
    if (data?.format === EXPORT_FORMAT && !(data.edition >= FOOD_EDITION)) await readListChanges();
    const { days, meals: taken } = diary.import(data);
    showNote(`Imported ${days} ${days === 1 ? 'day' : 'days'}: ${taken} ${taken === 1 ? 'meal' : 'meals'} new or newer than those kept.`);
  } catch (error) {
    showNote(`Not imported: ${error instanceof SyntaxError ? 'the file is no JSON.' : error.message}`, { problem: true });
  }
  readDay();
}

function startPlate() {
  const { meals: list, toggle, target, newMealName, day } = plateView;
  list.addEventListener('input', (event) => {
    const meal = mealOfNode(event.target);
    if (!meal) return;
    if (event.target.classList.contains('meal-name')) {
      saveMeal({ ...meal, name: event.target.value }, { typing: true });
      return;
    }
    const id = event.target.closest('li').dataset.id;
    const items = meal.items.map((item) => {
      if (item.id !== id) return item;
      return item.text !== undefined ? { id: item.id, text: event.target.value } : { ...item, amount: event.target.value };
    });
    saveMeal({ ...meal, items }, { typing: true });
  });
  list.addEventListener('keydown', (event) => {
    if (!event.target.classList.contains('plate-amount')) return;
    if (event.key === 'Enter' || event.key === 'Escape') {
      event.preventDefault();
      leavePlate();
    }
  });
  list.addEventListener('focusin', (event) => {
    const meal = mealOfNode(event.target);
    if (meal && meal.id !== targetMealId) {
      targetMealId = meal.id;
      drawTargets();
    }
  });
  list.addEventListener('click', (event) => {
    const meal = mealOfNode(event.target);
    if (!meal) return;
    if (event.target.closest('.plate-remove')) removeFromPlate(event.target.closest('li'));
    else if (event.target.closest('.meal-copy')) {
      addMeal(meal.name, meal.items.map(({ id, ...item }) => item), today);
      showNote(`"${meal.name}" was copied to today.`);
    } else if (event.target.closest('.meal-remove')) {
      if (!diary.removeMeal(shownDay, meal)) showNote(`"${meal.name}" was changed in another tab, and is kept.`, { problem: true });
      readDay();
      newMealName.focus();
    }
  });
  target.addEventListener('change', () => { targetMealId = target.value; });
  $('add-meal').addEventListener('click', () => {
    const meal = addMeal(newMealName.value.trim());
    newMealName.value = '';
    plateView.meals.querySelector(`section[data-id="${meal.id}"] .meal-name`)?.focus();
  });
  newMealName.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      $('add-meal').click();
    }
  });
  $('day-previous').addEventListener('click', () => showDay(addDays(shownDay, -1)));
  $('day-next').addEventListener('click', () => showDay(addDays(shownDay, 1)));
  $('day-today').addEventListener('click', () => showDay(today));
  day.addEventListener('change', () => showDay(day.value));
  $('export-json').addEventListener('click', () => download(`kelvoran-diary-${today}.json`, 'application/json', `${JSON.stringify(diary.export(), null, 1)}\n`));
  $('export-csv').addEventListener('click', () => download(`kelvoran-diary-${today}.csv`, 'text/csv', diaryCsv()));
  $('import-file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file) importDiary(file);
  });
  // Another tab changed a day: this one shows it (the seven days' chart too).
  window.addEventListener('storage', async (event) => {
    const date = event.key === null ? shownDay : Diary.dateOfKey(event.key);
    if (!date || date <= addDays(shownDay, -WEEK_DAYS) || date > shownDay) return;
    // A tab of an older page keeps its days by its own edition.
    if (diary.keepsOlder()) await readListChanges();
    readDay();
  });
  // A write that would mix editions is refused by the diary, and said.
  window.addEventListener('error', (event) => {
    if (event.error instanceof EditionError) showNote(event.error.message, { problem: true });
  });
  // Past midnight, today is another day.
  document.addEventListener('visibilitychange', () => {
    const now = dateKey(new Date());
    if (now !== today) {
      if (shownDay === today) shownDay = now;
      today = now;
      readDay();
    }
  });
  toggle.addEventListener('click', () => setPlateOpen(toggle.getAttribute('aria-expanded') !== 'true'));
  // The folded plate is fixed over the page's end: the page leaves room for it, at any zoom.
  new ResizeObserver(() => {
    const covered = folding.matches ? plateView.root.getBoundingClientRect().height : 0;
    document.documentElement.style.setProperty('--plate-covers', `${Math.ceil(covered)}px`);
  }).observe(plateView.root);
}

async function start() {
  // The servings (a slice, a cup, a can) load once the plate holds an item: not on a first visit.
  kelvoran = await load(new URL('./kelvoran.wasm', import.meta.url), { servings: false });
  kelvoran.categories.forEach((category, i) => categoryPicker.append(new Option(category.label, String(i))));
  diary = openDiary();
  if (givesOlder() && await readListChanges()) diary.upgradeKept();
  controlsFromAddress({ keepTyped: true });
  // Items a shared link gives as texts ("2 slices of white bread") are read with the servings.
  if (new URLSearchParams(location.search).getAll(PLATE_KEY).some((entry) => !/^\d+:/.test(entry))) await servingsReady();
  takeInPlates();
  meals = diary.meals(shownDay);
  history.replaceState(null, '', addressOfControls());
  // The address is written at once: a reload at any moment keeps every key typed.
  query.addEventListener('input', () => { refresh({ typing: true }); remember({ typing: true }); });
  amountField.addEventListener('input', () => { refresh({ typing: true }); remember({ typing: true }); });
  amountUnit.addEventListener('change', () => { state.unit = amountUnit.value; refresh(); remember(); });
  for (const control of [termsMode, exact, categoryPicker]) control.addEventListener('change', () => { refresh(); remember(); });
  window.addEventListener('pagehide', writeTypedAddress);
  window.addEventListener('popstate', () => { controlsFromAddress(); refresh(); readDay(); });
  sortPicker.addEventListener('change', () => { setSortFromKey(sortPicker.value); refresh(); remember(); });
  sortName.addEventListener('click', () => sortBy('name', false));
  sortEnergy.addEventListener('click', () => sortBy('energy', true));
  rows.addEventListener('click', (event) => {
    const button = event.target.closest('.add-button');
    if (button) actOnRow(foodOfRow(button.closest('tr')));
  });
  startPlate();
  narrowScreen.addEventListener('change', () => drawWindow(listed.first, listed.drawn));
  showMore.addEventListener('click', () => drawMore());
  showEarlier.addEventListener('click', () => drawEarlier());
  // Rows come as the list's end (or its start, after End) nears the window: in slices while the page
  // is idle, so that a keystroke meanwhile is not kept waiting.
  nearEnds = new IntersectionObserver((entries, observer) => {
    for (const { target, isIntersecting } of entries) {
      if (!isIntersecting || target.hidden) continue;
      drawWhenIdle(target === showMore ? drawMore : drawEarlier, () => {
        // Observing anew reports again whether the button is still near, after the rows just drawn.
        observer.unobserve(target);
        observer.observe(target);
      });
    }
  }, { rootMargin: '600px 0px 600px 0px' });
  nearEnds.observe(showMore);
  nearEnds.observe(showEarlier);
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
