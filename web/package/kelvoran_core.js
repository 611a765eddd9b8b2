// The Kelvoran food table in WebAssembly: the library's three lookups, the ranked and the forgiving
// search, amounts and meals, shared by the browser entry (kelvoran.js) and node's (kelvoran_node.js). One module
// instance per load().

const NOT_FOUND = 'NOT FOUND!';
const ANSWER_UNITS = 3000; // the library's answer area, terminator included
const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;
const UINT32_MAX = 4294967295;
const UINT64_MAX = 2n ** 64n - 1n;
// U+0000 would end the text early; U+FFFF is a character no record holds, as U+0000 is not.
const NUL = 0;
const NO_RECORD_CHARACTER = 0xffff;

// What search() takes, each in the module's numbering.
const ORDERS = ['rank', 'index'];
const FIELDS = ['record', 'name', 'category'];

// A token that only load() holds: a Kelvoran is made from an instantiated module, never by hand.
const FROM_LOAD = Symbol('kelvoran load');

const IMPORTS = {
  env: { emscripten_notify_memory_growth() {} },
  wasi_snapshot_preview1: {
    proc_exit(code) {
      throw new Error(`kelvoran.wasm stopped (exit status ${code})`);
    },
  },
};

/**
 * The Kelvoran of a module given as a compiled module, as bytes, or as a fetch() answer (or its
 * promise); the entries (kelvoran.js, kelvoran_node.js) say where the module comes from.
 */
export async function start(source) {
  const { instance } = await instantiate(await source);
  instance.exports._initialize();
  return new Kelvoran(FROM_LOAD, instance.exports);
}

export function isModuleOrBytes(source) {
  return source instanceof WebAssembly.Module || ArrayBuffer.isView(source) || source instanceof ArrayBuffer;
}

async function instantiate(source) {
  if (source instanceof WebAssembly.Module) return { instance: await WebAssembly.instantiate(source, IMPORTS) };
  if (ArrayBuffer.isView(source) || source instanceof ArrayBuffer) return WebAssembly.instantiate(source, IMPORTS);
  if (!source.ok) throw new Error(`kelvoran.wasm: ${source.url} answered ${source.status}`);
  // A server that sends no application/wasm gets the slower path instead of a failure.
  if (source.headers.get('content-type')?.split(';')[0].trim() !== 'application/wasm') {
    return WebAssembly.instantiate(await source.arrayBuffer(), IMPORTS);
  }
  return WebAssembly.instantiateStreaming(source, IMPORTS);
}

function toInt32(value, what) {
  if (typeof value !== 'number' || Number.isNaN(value)) {
    throw new TypeError(`${what} must be a number, not ${typeof value === 'number' ? 'NaN' : typeof value}`);
  }
  // Beyond 32 bits the library's answer is the same as at the nearest end.
  return Math.min(INT32_MAX, Math.max(INT32_MIN, Math.trunc(value)));
}

function checkWhole(value, what, largest) {
  if (typeof value !== 'number') throw new TypeError(`${what} must be a number, not ${typeof value}`);
  if (!Number.isInteger(value) || value < 0 || value > largest) {
    throw new RangeError(`${what} must be a whole number from 0 to ${largest}, not ${value}`);
  }
  return value;
}

function checkAmount(amount) {
  if (typeof amount !== 'object' || amount === null || typeof amount.volume !== 'boolean') {
    throw new TypeError('amount must be an amount that amount() gave');
  }
  return amount;
}

// An item of sum() as the module takes it: the text, and where the amount ends in it (-1 for an item
// typed whole).
function mealItemOf(item, i) {
  if (typeof item === 'string') return { text: item, amountUnits: -1 };
  if (typeof item !== 'object' || item === null) {
    throw new TypeError(`items[${i}] must be a string or { amount, food }, not ${item === null ? 'null' : typeof item}`);
  }
  const { amount, food } = item;
  checkText(amount, `items[${i}].amount`);
  if (typeof food === 'number') {
    if (!Number.isSafeInteger(food)) throw new RangeError(`items[${i}].food must be a whole number (an index) or a text, not ${food}`);
  } else {
    checkText(food, `items[${i}].food`);
  }
  return { text: `${amount}${food}`, amountUnits: amount.length };
}

// Micro-units as a decimal, without trailing zeros, and the unit: "22.556391 ml", "150 g".
function amountText({ microUnits, volume }) {
  const fraction = String(microUnits % 1e6).padStart(6, '0').replace(/0+$/, '');
  return `${Math.floor(microUnits / 1e6)}${fraction ? `.${fraction}` : ''} ${volume ? 'ml' : 'g'}`;
}

function checkText(text, what) {
  if (typeof text !== 'string') throw new TypeError(`${what} must be a string, not ${typeof text}`);
  return text;
}

// A list of terms as one query, each term closed by ";"; a string is a query already.
function queryOf(terms) {
  if (!Array.isArray(terms)) return checkText(terms, 'terms');
  return terms.map((term, i) => {
    checkText(term, `terms[${i}]`);
    if (term.includes(';')) throw new RangeError(`terms[${i}] holds ";", which closes a term`);
    return `${term};`;
  }).join('');
}

function checkChoice(value, what, choices) {
  if (!choices.includes(value)) {
    throw new RangeError(`${what} must be ${choices.map((c) => `'${c}'`).join(' or ')}, not ${typeof value === 'string' ? `'${value}'` : String(value)}`);
  }
  return choices.indexOf(value);
}

// The options of search() and searchTerms(), checked, with their defaults (the first order given).
function searchOptions(options, orders) {
  if (typeof options !== 'object' || options === null) throw new TypeError(`options must be an object, not ${options === null ? 'null' : typeof options}`);
  const { limit = Infinity, order = orders[0], from = 0, field = 'record' } = options;
  if (typeof limit !== 'number') throw new TypeError(`limit must be a number, not ${typeof limit}`);
  if (limit !== Infinity) checkWhole(limit, 'limit', Number.MAX_SAFE_INTEGER);
  return { limit, order: checkChoice(order, 'order', orders), from: toInt32(from, 'from'), field: checkChoice(field, 'field', FIELDS) };
}

// The spans that fall within length units from at, cut to them and counted from at.
function within(spans, at, length) {
  const inside = [];
  for (const [begin, end] of spans) {
    const cut = [Math.max(begin, at) - at, Math.min(end, at + length) - at];
    if (cut[0] < cut[1]) inside.push(Object.freeze(cut));
  }
  return Object.freeze(inside);
}

export class Kelvoran {
  #exports;
  #foods = [];
  #fields = []; // per record index: where its category and name lie in its record
  #categories;

  constructor(token, exports) {
    if (token !== FROM_LOAD) {
      throw new TypeError('a Kelvoran comes from load(): use `const kelvoran = await load()`, not `new Kelvoran()`');
    }
    this.#exports = exports;
    const labels = [];
    for (let category = 0; category < exports.KelvoranCategoryCount(); ++category) {
      labels.push(Object.freeze({
        label: this.#ascii(exports.KelvoranCategoryLabel(category)),
        first: exports.KelvoranCategoryFirst(category),
        last: exports.KelvoranCategoryLast(category),
      }));
    }
    this.#categories = Object.freeze(labels);
  }

  /** Number of records: indices run from 0 to foodCount - 1. */
  get foodCount() {
    return this.#categories[this.#categories.length - 1].last + 1;
  }

  /** The food categories in table order, each a run of indices first..last. */
  get categories() {
    return this.#categories;
  }

  /** Bytes of the module's memory. */
  get memoryBytes() {
    return this.#exports.memory.buffer.byteLength;
  }

  /** The record at index, or null outside 0..foodCount-1. */
  get(index) {
    return this.#food(toInt32(index, 'index'));
  }

  /** The first record at or after start that contains text, letter case ignored; or null. */
  find(text, start = 0) {
    const area = this.#pass(checkText(text, 'text'));
    return this.#hit(this.#exports.FoodPickerText(area, toInt32(start, 'start')));
  }

  /**
   * The first record at or after start that contains every term. terms is a list of texts, or
   * one query in the library's own form, every term closed by ";" (text after the last is no term).
   */
  filter(terms, start = 0) {
    const area = this.#pass(queryOf(terms));
    return this.#hit(this.#exports.FoodPickerFilter(area, toInt32(start, 'start')));
  }

  /** Every record that contains text, as find() would list them by resuming one past each hit. */
  findAll(text, start = 0) {
    const foods = [];
    for (let food = this.find(text, start); food; food = this.find(text, food.index + 1)) foods.push(food);
    return foods;
  }

  /** Every record that contains every term, as filter() would list them. */
  filterAll(terms, start = 0) {
    const foods = [];
    for (let food = this.filter(terms, start); food; food = this.filter(terms, food.index + 1)) foods.push(food);
    return foods;
  }

  /**
   * The records for what a person typed, best first (order 'rank'): word by word against the words
   * of each food name and category, forgiving of word order, plurals, spacing and typos, then the
   * records that contain the whole text. Order 'index' gives every record that contains text,
   * forgiving of letter case, accents, compatibility forms and the kind of apostrophe, in table
   * order. Each result is its record's Food with its rank and the stretches to highlight; the
   * array's unknownWords are the words that no record holds.
   */
  search(text, options = {}) {
    const area = this.#pass(checkText(text, 'text'));
    const { limit, order, from, field } = searchOptions(options, ORDERS);
    const found = ORDERS[order] === 'rank'
      ? this.#exports.KelvoranRankSearch(area, from, field)
      : this.#exports.KelvoranPageSearch(area, 0, from, field);
    return this.#results(found, limit);
  }

  /** Every record that holds every term, forgiving as search() in order 'index'; terms as for filter(). */
  searchTerms(terms, options = {}) {
    const area = this.#pass(queryOf(terms));
    const { limit, from, field } = searchOptions(options, ['index']);
    return this.#results(this.#exports.KelvoranPageSearch(area, 1, from, field), limit);
  }

  /**
   * The amount of food that text gives, as the kelvoran command takes it: a number above 0 with up
   * to six decimals, an optional space, then g, kg, ml or l ("250g", "1.5 kg"), at most 1000000 kg
   * or l. microUnits are millionths of a gram, or of a millilitre for a volume. Null for anything else.
   */
  amount(text) {
    const address = this.#exports.KelvoranAmount(this.#pass(checkText(text, 'text')));
    if (address === 0) return null;
    const [microUnits, volume] = new BigUint64Array(this.#exports.memory.buffer, address, 2);
    // At most 10^15: a number holds it exactly.
    return Object.freeze({ microUnits: Number(microUnits), volume: volume === 1n });
  }

  /**
   * The energy in amount for a figure per 100 g or 100 ml (a record's kcal or kJ), rounded half up.
   * Whether the figure is of the amount's kind is portionFits()'s to say.
   */
  energyIn(amount, perHundred) {
    checkAmount(amount);
    const { microUnits } = amount;
    checkWhole(microUnits, 'amount.microUnits', Number.MAX_SAFE_INTEGER);
    checkWhole(perHundred, 'perHundred', UINT32_MAX);
    // WebAssembly's 64-bit numbers reach JavaScript signed.
    const energy = BigInt.asUintN(64, this.#exports.KelvoranAmountEnergy(BigInt(microUnits), perHundred));
    if (energy === UINT64_MAX) throw new RangeError(`amount.microUnits ${microUnits} is no amount that amount() gives`);
    return Number(energy); // exact to 2^53, far above what a record's figure gives
  }

  /** Whether a record's portion ("100g" or "100ml") is of the amount's kind, mass or volume. */
  portionFits(amount, portion) {
    checkAmount(amount);
    return this.#exports.KelvoranPortionFits(this.#pass(checkText(portion, 'portion')), amount.volume ? 1 : 0) === 1;
  }

  /**
   * A meal's energy: each item is a text as the kelvoran command takes it ("150g apple pie", "apple pie
   * 150g", "2l 1043") or { amount: '150g', food: 'apple pie' | 827 }. A food given as text takes the
   * ranked search's first answer, a number is an index. Each item's energy is rounded half up; the
   * total is the exact sum of the items, rounded once. Items that cannot be summed stay in the answer
   * with their problem and a message naming it, and count as missing.
   */
  sum(items) {
    if (!Array.isArray(items)) throw new TypeError(`items must be an array, not ${items === null ? 'null' : typeof items}`);
    const exports = this.#exports;
    const given = items.map(mealItemOf); // every item checked before the meal starts
    exports.KelvoranMealStart();
    const summed = given.map(({ text, amountUnits }) => this.#mealItem(exports.KelvoranPageMealAdd(this.#pass(text), amountUnits)));
    const [kcal, kJ, , missing] = new BigUint64Array(exports.memory.buffer, exports.KelvoranMealSum(), 4);
    return Object.freeze({
      items: Object.freeze(summed),
      total: Object.freeze({ kcal: Number(kcal), kJ: Number(kJ) }),
      missing: Number(missing),
      complete: missing === 0n,
    });
  }

  // The item that KelvoranPageMealAdd read, from the figures at address and the item's texts.
  #mealItem(address) {
    const exports = this.#exports;
    const raw = new BigInt64Array(exports.memory.buffer, address, 9);
    // Each at most 10^15 but the index, which is -1 for none: numbers hold them exactly.
    const [position, index, microUnits, volume, convertedUnits, convertedVolume, gramsPerLitre, kcal, kJ] = Array.from(raw, Number);
    const [amountTyped, foodTyped, message] = [0, 1, 2].map((which) => this.#wide(exports.KelvoranMealItemText(which), Infinity));
    const problem = this.#ascii(exports.KelvoranMealItemProblem()) || null;
    const amount = microUnits === 0 ? null : Object.freeze({ microUnits, volume: volume === 1 });
    let converted = null;
    if (gramsPerLitre !== 0) {
      const to = Object.freeze({ microUnits: convertedUnits, volume: convertedVolume === 1 });
      const density = `${gramsPerLitre / 1000} g/ml`;
      converted = Object.freeze({ amount: to, gramsPerLitre, note: `${amountText(to)} at ${density}` });
    }
    return Object.freeze({
      position,
      amountText: amountTyped,
      foodText: foodTyped,
      amount,
      food: index < 0 ? null : this.#food(index),
      converted,
      kcal: problem ? null : kcal,
      kJ: problem ? null : kJ,
      problem,
      message,
    });
  }

  // The first limit records of the latest search, as results.
  #results(found, limit) {
    const exports = this.#exports;
    // Reading spans may grow the memory, which detaches earlier views of it: the indices are copied.
    const indices = new Int32Array(exports.memory.buffer, exports.KelvoranFoundIndices(), Math.min(found, limit)).slice();
    let heap = new Int32Array(exports.memory.buffer);
    const results = Array.from(indices, (index, i) => {
      const food = this.#food(index);
      const at = exports.KelvoranFoundSpans(i) / 4;
      if (heap.buffer !== exports.memory.buffer) heap = new Int32Array(exports.memory.buffer);
      const spans = [];
      for (let j = at + 1; j < at + 1 + 2 * heap[at]; j += 2) {
        if (heap[j] < heap[j + 1]) spans.push(Object.freeze([heap[j], heap[j + 1]]));
      }
      spans.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
      const { categoryLength, nameAt, nameLength } = this.#fields[index];
      return Object.freeze({
        ...food,
        rank: i + 1,
        spans: Object.freeze(spans),
        highlights: Object.freeze({ category: within(spans, 0, categoryLength), food: within(spans, nameAt, nameLength) }),
      });
    });
    const unknown = this.#wide(exports.KelvoranFoundUnknownWords(), Infinity);
    Object.defineProperty(results, 'unknownWords', { value: Object.freeze(unknown === '' ? [] : unknown.slice(0, -1).split('\n')) });
    return results;
  }

  // Copies text into the module's input area; gives the area's address.
  #pass(text) {
    const area = this.#exports.KelvoranInputArea(text.length);
    if (area === 0) throw new RangeError(`a text of ${text.length} code units is more than the module's memory holds`);
    const units = new Uint16Array(this.#exports.memory.buffer, area, text.length + 1);
    for (let i = 0; i < text.length; ++i) {
      const unit = text.charCodeAt(i);
      units[i] = unit === NUL ? NO_RECORD_CHARACTER : unit;
    }
    units[text.length] = 0;
    return area;
  }

  // The text at address, up to its terminator or most units.
  #wide(address, most = ANSWER_UNITS) {
    const buffer = this.#exports.memory.buffer;
    const units = new Uint16Array(buffer, address, Math.min(most, (buffer.byteLength - address) / 2));
    const end = units.indexOf(0);
    const text = units.subarray(0, end < 0 ? units.length : end);
    let out = '';
    // In pieces: a call with very many arguments overflows the stack.
    for (let i = 0; i < text.length; i += 4096) out += String.fromCharCode(...text.subarray(i, i + 4096));
    return out;
  }

  #ascii(address) {
    const bytes = new Uint8Array(this.#exports.memory.buffer, address);
    return String.fromCharCode(...bytes.subarray(0, bytes.indexOf(0)));
  }

  #hit(answer) {
    const text = this.#wide(answer);
    if (text === NOT_FOUND) return null;
    // "<index>-<record>": the index is the run of digits before the first "-".
    return this.#food(Number(text.slice(0, text.indexOf('-'))));
  }

  // The record at index with its fields, made once per record; null out of range.
  #food(index) {
    if (this.#foods[index]) return this.#foods[index];
    const address = this.#exports.KelvoranPageRecordFields(index);
    if (address === 0) return null;
    const [categoryLength, nameAt, nameLength, portionAt, portionLength, kcal, kJ] =
      new Int32Array(this.#exports.memory.buffer, address, 7);
    const record = this.#wide(this.#exports.FoodPicker(index));
    const food = Object.freeze({
      index,
      category: record.slice(0, categoryLength),
      food: record.slice(nameAt, nameAt + nameLength),
      portion: record.slice(portionAt, portionAt + portionLength),
      kcal,
      kJ,
      record,
    });
    this.#foods[index] = food;
    this.#fields[index] = { categoryLength, nameAt, nameLength };
    return food;
  }
}
