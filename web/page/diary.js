// The diary: days of named meals kept in the browser's storage, one key a day, so that two tabs see
// each other's changes through the storage event. Each meal carries a revision: a tab saves a meal
// only over the revision it last read, so an older tab never overwrites a newer change. A removed
// meal stays as a marker with its revision, so that an older tab's edit does not bring it back and an
// import does not either. Items are kept as the page holds them: { index, amount } (a record and the
// amount as typed) or { text } (an item as the kelvoran command takes it); energies are never kept,
// they are summed anew by the module.

const DAY_PREFIX = 'kelvoran-day-';
export const EXPORT_FORMAT = 'kelvoran-diary';
export const EXPORT_VERSION = 1;
export const MEAL_NAMES = ['Breakfast', 'Lunch', 'Dinner', 'Snacks'];
const DATE_PATTERN = /^\d{4}-\d{2}-\d{2}$/;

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
  if (typeof value.text === 'string') return { id, text: value.text };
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

  // storage: the window's localStorage, or anything with its getItem, setItem, removeItem, key and length.
  constructor(storage) {
    this.#storage = storage;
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

  #read(date) {
    try {
      return mealsOf(JSON.parse(this.#storage.getItem(Diary.keyOf(date)) ?? 'null'));
    } catch {
      return []; // something else under the name
    }
  }

  #write(date, meals) {
    const key = Diary.keyOf(date);
    if (meals.length === 0) this.#storage.removeItem(key);
    else this.#storage.setItem(key, JSON.stringify({ meals }));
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
    return { format: EXPORT_FORMAT, version: EXPORT_VERSION, days: sorted };
  }

  // Merges an export into the diary: a meal it does not hold is added, one it holds is replaced by
  // a higher revision only. Gives the days and meals taken; throws a clear error for anything that is
  // not an export (nothing is changed then).
  import(data) {
    if (data === null || typeof data !== 'object' || data.format !== EXPORT_FORMAT) throw new Error('This file is no Kelvoran diary.');
    if (data.version !== EXPORT_VERSION) throw new Error(`This diary is of version ${data.version}; this page reads version ${EXPORT_VERSION}.`);
    if (data.days === null || typeof data.days !== 'object') throw new Error('The diary holds no days.');
    const dates = Object.keys(data.days);
    const wrong = dates.find((date) => !isDateKey(date));
    if (wrong !== undefined) throw new Error(`"${wrong.slice(0, 40)}" is no date.`);
    const merged = [];
    let mealsTaken = 0;
    for (const date of dates) {
      const given = data.days[date];
      if (given !== null && typeof given === 'object' && Array.isArray(given.meals) && mealsOf(given).length !== given.meals.length) {
        throw new Error(`The meals of ${date} are not all readable.`);
      }
      const meals = this.#read(date);
      let taken = 0;
      for (const meal of mealsOf(given)) {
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
