// The diary: days of named meals kept in the browser's storage, one key a day, so that two tabs see
// each other's changes through the storage event. Each meal carries a revision: a tab saves a meal
// only over the revision it last read, so an older tab never overwrites a newer change. A removed
// meal stays as a marker with its revision, so that an older tab's edit does not bring it back and an
// import does not either. Items are kept as the page holds them: { index, amount } (a record and the
// amount as typed) or { text } (an item as the kelvoran command takes it); energies are never kept,
// they are summed anew by the module.
//
// An index names a record within one edition of the food list, so each day is kept with the edition
// its indices are of, and so is an export. A day of an older edition is read through the list's
// changes (changed_records.tsv): an index that changed is followed to the record it held, which the
// same edition lists at its new index, or, where that record left the list, the item becomes its
// amount and food name as text (read anew by the module) and says so. What was kept before editions
// were kept with it is of the first edition.

const DAY_PREFIX = 'kelvoran-day-';
export const EXPORT_FORMAT = 'kelvoran-diary';
export const EXPORT_VERSION = 1;
export const MEAL_NAMES = ['Breakfast', 'Lunch', 'Dinner', 'Snacks'];
const DATE_PATTERN = /^\d{4}-\d{2}-\d{2}$/;
export const FIRST_EDITION = 1;

// changed_records.tsv read: for each edition, each index it changed with its records before and after.
export function readChanges(text) {
  const changes = new Map();
  const lines = text.split('\n').filter((line) => line !== '' && !line.startsWith('#'));
  if (lines[0] !== 'edition\tindex\tbefore\tafter') throw new Error('not a list of changed records');
  for (const line of lines.slice(1)) {
    const [edition, index, before, after] = line.split('\t');
    if (!changes.has(Number(edition))) changes.set(Number(edition), new Map());
    changes.get(Number(edition)).set(Number(index), { before, after });
  }
  return changes;
}

// Where an index of edition from is in edition to: { index } (the same record), or { gone } with the
// record it held, which no later edition keeps.
export function followIndex(changes, index, from, to) {
  for (let edition = from + 1; edition <= to; ++edition) {
    const changed = changes.get(edition);
    const held = changed?.get(index);
    if (!held) continue;
    const moved = [...changed].find(([, { after }]) => after === held.before);
    if (!moved) return { gone: held.before };
    index = moved[0];
  }
  return { index };
}

// Thrown where a write would mix editions: over a day a newer page kept (this tab's page is older),
// or over a day of an older edition whose changes could not be read.
export class EditionError extends Error {}

// A value of storage or an import as an edition: the first where none is given.
function editionOf(value) {
  return Number.isInteger(value?.edition) && value.edition >= 1 ? value.edition : FIRST_EDITION;
}

// A date as the diary keys it: the day in local time, YYYY-MM-DD.
export function dateKey(date) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function isDateKey(text) {
  if (typeof text !== 'string' || !DATE_PATTERN.test(text)) return false;
  const [year, month, day] = text.split('-').map(Number);
  const date = new Date(year, month - 1, day);
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day;
}

// The date days after (or before, for a negative count) the given one.
export function addDays(key, days) {
  const [year, month, day] = key.split('-').map(Number);
  return dateKey(new Date(year, month - 1, day + days));
}

// The meal name that fits the hour, for a meal made by adding a food to a day that has none.
export function mealNameAt(date) {
  const hour = date.getHours() + date.getMinutes() / 60;
  if (hour < 10.5) return MEAL_NAMES[0];
  if (hour < 15) return MEAL_NAMES[1];
  if (hour < 21) return MEAL_NAMES[2];
  return MEAL_NAMES[3];
}

export function newId() {
  return crypto.randomUUID();
}

// An item as stored, with an id of its own (which an edit in another tab keeps): checked, so that anything else in storage or in an import is refused, not kept.
function itemOf(value) {
  if (value === null || typeof value !== 'object') return null;
  const id = typeof value.id === 'string' && value.id !== '' ? value.id : newId();
  if (typeof value.text === 'string') return typeof value.gone === 'string' ? { id, text: value.text, gone: value.gone } : { id, text: value.text };
  if (Number.isInteger(value.index) && value.index >= 0 && typeof value.amount === 'string') return { id, index: value.index, amount: value.amount };
  return null;
}

function mealOf(value) {
  if (value === null || typeof value !== 'object' || typeof value.id !== 'string' || value.id === '') return null;
  if (!Number.isInteger(value.revision) || value.revision < 1) return null;
  if (value.deleted === true) return { id: value.id, revision: value.revision, deleted: true };
  if (typeof value.name !== 'string' || !Array.isArray(value.items)) return null;
  const items = value.items.map(itemOf);
  if (items.includes(null)) return null;
  return { id: value.id, revision: value.revision, name: value.name, items };
}

// A day's meals as stored, removed ones included; whatever is not a meal is left out.
function mealsOf(value) {
  if (value === null || typeof value !== 'object' || !Array.isArray(value.meals)) return [];
  const meals = value.meals.map(mealOf).filter(Boolean);
  // One meal an id: the highest revision.
  const byId = new Map();
  for (const meal of meals) if (!byId.has(meal.id) || byId.get(meal.id).revision < meal.revision) byId.set(meal.id, meal);
  return meals.filter((meal) => byId.get(meal.id) === meal);
}

export class Diary {
  #storage;
  #edition;
  #changes = null;
  #retired;

  // storage: the window's localStorage, or anything with its getItem, setItem, removeItem, key and
  // length; edition: the food list's; retired(item, record): what an item of a record that left the
  // list becomes (by default, its text as kept).
  constructor(storage, { edition = FIRST_EDITION, retired = (item) => item } = {}) {
    this.#storage = storage;
    this.#edition = edition;
    this.#retired = retired;
  }

  get edition() {
    return this.#edition;
  }

  // The list's changes, read from changed_records.tsv, for days of older editions.
  set changes(changes) {
    this.#changes = changes;
  }

  // Whether anything kept is of an older edition than the list's (the changes are needed to read it).
  keepsOlder() {
    for (let i = 0; i < this.#storage.length; ++i) {
      const date = Diary.dateOfKey(this.#storage.key(i));
      if (date && this.#stored(date).edition < this.#edition) return true;
    }
    return false;
  }

  // Keeps every day of an older edition anew in the list's, once its changes are read: then they
  // are not needed again, offline too.
  upgradeKept() {
    for (const date of this.dates()) if (this.#stored(date).edition < this.#edition) this.#write(date, this.#read(date));
  }

  // Items of edition from as they are in the list's edition; without the changes, as they were.
  upgrade(items, from) {
    if (from >= this.#edition || !this.#changes) return items;
    return items.map((item) => {
      if (item.index === undefined) return item;
      const followed = followIndex(this.#changes, item.index, from, this.#edition);
      return followed.gone === undefined ? { ...item, index: followed.index } : this.#retired(item, followed.gone);
    });
  }

  #upgradeMeals(meals, from) {
    return from >= this.#edition ? meals : meals.map((meal) => (meal.deleted ? meal : { ...meal, items: this.upgrade(meal.items, from) }));
  }

  static keyOf(date) {
    return DAY_PREFIX + date;
  }

  // The date a storage key is of, or null for a key that is not the diary's.
  static dateOfKey(key) {
    if (typeof key !== 'string' || !key.startsWith(DAY_PREFIX)) return null;
    const date = key.slice(DAY_PREFIX.length);
    return isDateKey(date) ? date : null;
  }

  #stored(date) {
    try {
      const value = JSON.parse(this.#storage.getItem(Diary.keyOf(date)) ?? 'null');
      return { meals: mealsOf(value), edition: value === null ? this.#edition : editionOf(value) };
    } catch {
      return { meals: [], edition: this.#edition }; // something else under the name
    }
  }

  #read(date) {
    const { meals, edition } = this.#stored(date);
    return this.#upgradeMeals(meals, edition);
  }

  // Whether a day was kept by a newer page, of a later edition than this one knows.
  isNewer(date) {
    return this.#stored(date).edition > this.#edition;
  }

  #checkWritable(date) {
    const { edition } = this.#stored(date);
    if (edition > this.#edition) throw new EditionError(`${date} was saved by a newer version of this page: reload the page to change it.`);
    if (edition < this.#edition && !this.#changes) throw new EditionError(`${date} names foods by an older edition of the food list, whose changes could not be read: it is kept as it is.`);
  }

  #write(date, meals) {
    this.#checkWritable(date);
    const key = Diary.keyOf(date);
    if (meals.length === 0) this.#storage.removeItem(key);
    else this.#storage.setItem(key, JSON.stringify({ edition: this.#edition, meals }));
  }

  // The meals of a day, in the order they were made; removed ones are left out.
  meals(date) {
    return this.#read(date).filter((meal) => !meal.deleted);
  }

  // Every date that holds a meal, oldest first.
  dates() {
    const dates = [];
    for (let i = 0; i < this.#storage.length; ++i) {
      const date = Diary.dateOfKey(this.#storage.key(i));
      if (date && this.meals(date).length > 0) dates.push(date);
    }
    return dates.sort();
  }

  // A new meal at the end of the day; gives it, revision 1.
  addMeal(date, name, items = []) {
    const meal = { id: newId(), revision: 1, name, items: items.map(itemOf).filter(Boolean) };
    this.#write(date, [...this.#read(date), meal]);
    return meal;
  }

  // Saves a meal over the revision it was read at: { meal } with the new revision, or, where another
  // tab saved or removed it since, { conflict } with what is kept now (null when removed).
  saveMeal(date, meal) {
    const meals = this.#read(date);
    const at = meals.findIndex((kept) => kept.id === meal.id);
    const kept = meals[at];
    if (!kept || kept.revision !== meal.revision || kept.deleted) return { conflict: kept && !kept.deleted ? kept : null };
    const saved = { id: meal.id, revision: meal.revision + 1, name: meal.name, items: meal.items.map(itemOf).filter(Boolean) };
    meals[at] = saved;
    this.#write(date, meals);
    return { meal: saved };
  }

  // Removes a meal read at revision; false where it changed since (nothing is removed then).
  removeMeal(date, meal) {
    const meals = this.#read(date);
    const at = meals.findIndex((kept) => kept.id === meal.id);
    if (at < 0 || meals[at].revision !== meal.revision || meals[at].deleted) return false;
    meals[at] = { id: meal.id, revision: meal.revision + 1, deleted: true };
    this.#write(date, meals);
    return true;
  }

  // The whole diary as a JSON-ready object: every day with its meals, removal markers included, so
  // that an import into a profile that holds an older copy removes what was removed.
  export() {
    const days = {};
    for (let i = 0; i < this.#storage.length; ++i) {
      const date = Diary.dateOfKey(this.#storage.key(i));
      if (date) days[date] = { meals: this.#read(date) };
    }
    const sorted = Object.fromEntries(Object.entries(days).sort(([a], [b]) => (a < b ? -1 : 1)));
    return { format: EXPORT_FORMAT, version: EXPORT_VERSION, edition: this.#edition, days: sorted };
  }

  // Merges an export into the diary: a meal it does not hold is added, one it holds is replaced by
  // a higher revision only. Gives the days and meals taken; throws a clear error for anything that is
  // not an export (nothing is changed then).
  import(data) {
    if (data === null || typeof data !== 'object' || data.format !== EXPORT_FORMAT) throw new Error('This file is no Kelvoran diary.');
    if (data.version !== EXPORT_VERSION) throw new Error(`This diary is of version ${data.version}; this page reads version ${EXPORT_VERSION}.`);
    if (data.days === null || typeof data.days !== 'object') throw new Error('The diary holds no days.');
    const edition = editionOf(data);
    if (edition > this.#edition) throw new Error(`This diary names foods by edition ${edition} of the food list; this page has edition ${this.#edition}: reload it for the newer version first.`);
    if (edition < this.#edition && !this.#changes) throw new Error(`This diary names foods by edition ${edition} of the food list, and the list's changes since could not be read.`);
    const dates = Object.keys(data.days);
    const wrong = dates.find((date) => !isDateKey(date));
    if (wrong !== undefined) throw new Error(`"${wrong.slice(0, 40)}" is no date.`);
    for (const date of dates) this.#checkWritable(date);
    const merged = [];
    let mealsTaken = 0;
    for (const date of dates) {
      const given = data.days[date];
      if (given !== null && typeof given === 'object' && Array.isArray(given.meals) && mealsOf(given).length !== given.meals.length) {
        throw new Error(`The meals of ${date} are not all readable.`);
      }
      const meals = this.#read(date);
      let taken = 0;
      for (const meal of this.#upgradeMeals(mealsOf(given), edition)) {
        const at = meals.findIndex((kept) => kept.id === meal.id);
        if (at < 0) meals.push(meal);
        else if (meals[at].revision < meal.revision) meals[at] = meal;
        else continue;
        if (!meal.deleted) ++taken;
      }
      merged.push([date, meals]);
      mealsTaken += taken;
    }
    for (const [date, meals] of merged) this.#write(date, meals);
    return { days: dates.length, meals: mealsTaken };
  }
}

// One CSV field: quoted where it holds a comma, a quote or a line break; a leading =, +, - or @ is
// kept as text, so that a spreadsheet does not read it as a formula.
export function csvField(value) {
  let text = String(value);
  if (/^[=+\-@\t\r]/.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function csvLine(fields) {
  return fields.map(csvField).join(',');
}
