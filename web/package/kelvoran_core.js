// The Kelvoran food table in WebAssembly: the library's three lookups and the host interface
// (host/kelvoran_search.h: the searches, amounts, meals, categories), shared by the browser entry
// (kelvoran.js) and node's (kelvoran_node.js). One module instance per load(). Every rule is the C++'s:
// this file passes texts in and reads answers out, by the interface's numbers (kelvoran_interface.js,
// generated from host/kelvoran_search.names).
import * as K from './kelvoran_interface.js';

const NOT_FOUND = 'NOT FOUND!';
const ANSWER_UNITS = 3000; // the library's answer area, terminator included
const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

const FIELDS = { record: K.FIELD_RECORD, name: K.FIELD_NAME, category: K.FIELD_CATEGORY };
const GRAMMARS = { closed: K.TERMS_CLOSED, pieces: K.TERMS_PIECES };
// The fields of each list a search answers, each list read in one packed call: a row's record,
// whether it only contains the text and its spans; a word's text, how it matched and how it was read.
const ROW_FIELDS = [K.ROW_INDEX, K.ROW_CONTAINS_ONLY, K.ROW_SPANS, K.ROW_CATEGORY_SPANS, K.ROW_NAME_SPANS];
const WORD_FIELDS = [K.WORD_TYPED, K.WORD_MATCH, K.WORD_READ_AS];
const UNKNOWN_FIELDS = [K.WORD_TYPED];
const CORRECTION_FIELDS = [K.WORD_TYPED, K.WORD_READ_AS];
const CATEGORY_FIELDS = [K.CATEGORY_FIRST, K.CATEGORY_LAST];
const FIELD_LISTS = [ROW_FIELDS, WORD_FIELDS, UNKNOWN_FIELDS, CORRECTION_FIELDS, CATEGORY_FIELDS];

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
export async function start(source, servings = null) {
  const { instance } = await instantiate(await source);
  instance.exports._initialize();
  const kelvoran = new Kelvoran(FROM_LOAD, instance.exports);
  if (servings) kelvoran.loadServings(await servings);
  return kelvoran;
}

/** load()'s options, checked: servings true (beside the module), false, or where they are. */
export function servingsOption(options) {
  const { servings = true } = checkOptions(options, ['servings']);
  if (typeof servings === 'boolean' || typeof servings === 'string' || servings instanceof URL) return servings;
  throw new TypeError(`servings must be true, false, a URL or an address string, not ${servings === null ? 'null' : typeof servings}`);
}

export function isModuleOrBytes(source) {
  return source instanceof WebAssembly.Module || ArrayBuffer.isView(source) || source instanceof ArrayBuffer;
}

/** What load() takes, else a TypeError: nothing else is looked for as a file. */
export function checkSource(source) {
  if (isModuleOrBytes(source) || typeof source === 'string' || source instanceof URL) return source;
  const what = source === null ? 'null' : typeof source === 'object' ? source.constructor?.name ?? 'object' : typeof source;
  throw new TypeError(`load() takes a URL, a path or address string, the module's bytes or a compiled module, not ${what}`);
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

// A count of rows: a whole number, Infinity for all (-1 to the interface), at most 32 bits.
function toCount(value, what) {
  if (typeof value !== 'number') throw new TypeError(`${what} must be a number, not ${typeof value}`);
  if (value === Infinity) return -1;
  if (!Number.isInteger(value) || value < 0) throw new RangeError(`${what} must be a whole number from 0, or Infinity, not ${value}`);
  return Math.min(value, INT32_MAX);
}

function checkText(text, what) {
  if (typeof text !== 'string') throw new TypeError(`${what} must be a string, not ${text === null ? 'null' : typeof text}`);
  return text;
}

// A list of terms as one query of the library's own form, each term closed by ";"; a string is one already.
function queryOf(terms) {
  if (!Array.isArray(terms)) return checkText(terms, 'terms');
  return terms.map((term, i) => {
    checkText(term, `terms[${i}]`);
    if (term.includes(';')) throw new RangeError(`terms[${i}] holds ";", which closes a term`);
    return `${term};`;
  }).join('');
}

function checkOptions(options, allowed) {
  if (typeof options !== 'object' || options === null) throw new TypeError(`options must be an object, not ${options === null ? 'null' : typeof options}`);
  for (const name of Object.keys(options)) {
    if (!allowed.includes(name)) throw new TypeError(`unknown option '${name}': the options are ${allowed.join(', ')}`);
  }
  return options;
}

function checkChoice(value, what, choices) {
  if (!Object.hasOwn(choices, value)) {
    throw new RangeError(`${what} must be ${Object.keys(choices).map((c) => `'${c}'`).join(' or ')}, not ${typeof value === 'string' ? `'${value}'` : String(value)}`);
  }
  return choices[value];
}

// The options every search takes, checked, with their defaults.
function searchOptions(options, extra = []) {
  const { limit = Infinity, start = 0, from = 0, field = 'record', countTotal = true } =
    checkOptions(options, ['limit', 'start', 'from', 'field', 'countTotal', ...extra]);
  if (typeof countTotal !== 'boolean') throw new TypeError(`countTotal must be a boolean, not ${typeof countTotal}`);
  return {
    limit: toCount(limit, 'limit'),
    start: toCount(start, 'start'),
    from: toInt32(from, 'from'),
    field: checkChoice(field, 'field', FIELDS),
    flags: countTotal ? K.COUNT_TOTAL : 0,
  };
}

function itemOf(item, i) {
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

// What sum() takes beside its items, checked.
function mealFlags(options) {
  const { bestMatch = false, lines = true } = checkOptions(options, ['bestMatch', 'lines']);
  if (typeof bestMatch !== 'boolean') throw new TypeError(`bestMatch must be a boolean, not ${typeof bestMatch}`);
  if (typeof lines !== 'boolean') throw new TypeError(`lines must be a boolean, not ${typeof lines}`);
  return (bestMatch ? K.MEAL_BEST_MATCH : 0) | (lines ? K.MEAL_LINES : 0);
}

// The text packed at numbers[at]: its length in UTF-16 units, then its units.
function packedText(numbers, at) {
  return unitsText(numbers.subarray(at + 1, at + 1 + numbers[at]));
}

function unitsText(units) {
  if (units.length <= 4096) return String.fromCharCode.apply(null, units);
  let out = '';
  // In pieces: a call with very many arguments overflows the stack.
  for (let i = 0; i < units.length; i += 4096) out += String.fromCharCode(...units.subarray(i, i + 4096));
  return out;
}

export class Kelvoran {
  #exports;
  #foods = [];
  #categories;
  #foodCount;
  // Areas in the module's memory, kept from call to call: the text passed in (grown to the longest so
  // far), four words for what a call answers through a pointer, and the packed numbers of an answer.
  #input = 0;
  #inputUnits = 0;
  #scratch;
  #pack = 0;
  #packInts = 0;
  // Each of FIELD_LISTS in the module's memory, written once: its address.
  #fieldLists = new Map();

  constructor(token, exports) {
    if (token !== FROM_LOAD) {
      throw new TypeError('a Kelvoran comes from load(): use `const kelvoran = await load()`, not `new Kelvoran()`');
    }
    if (exports.KelvoranVersion() !== K.SEARCH_VERSION) {
      throw new Error(`kelvoran.wasm has interface ${exports.KelvoranVersion()}, this package needs ${K.SEARCH_VERSION}`);
    }
    this.#exports = exports;
    this.#scratch = this.#allocate(16);
    const lists = this.#allocate(4 * FIELD_LISTS.reduce((sum, fields) => sum + fields.length, 0));
    FIELD_LISTS.reduce((at, fields) => {
      new Int32Array(exports.memory.buffer, at, fields.length).set(fields);
      this.#fieldLists.set(fields, at);
      return at + 4 * fields.length;
    }, lists);
    this.#categories = this.#answer(exports.KelvoranCategories(this.#scratch), (answer) => {
      const [numbers, at, end] = this.#pack32(answer, K.LIST_CATEGORIES, CATEGORY_FIELDS);
      const bounds = numbers.slice(at, end);
      return Object.freeze(Array.from({ length: bounds.length / 2 }, (_, i) => Object.freeze({
        label: this.#text(answer, K.LIST_CATEGORIES, i, K.CATEGORY_LABEL),
        first: bounds[2 * i],
        last: bounds[2 * i + 1],
      })));
    });
    this.#foodCount = exports.KelvoranFoodCount();
  }

  /** Number of records: indices run from 0 to foodCount - 1. */
  get foodCount() {
    return this.#foodCount;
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
    const area = this.#lookupText(checkText(text, 'text'), 'text');
    return this.#hit(this.#exports.FoodPickerText(area, toInt32(start, 'start')));
  }

  /**
   * The first record at or after start that contains every term. terms is a list of texts, or
   * one query in the library's own form, every term closed by ";" (text after the last is no term).
   */
  filter(terms, start = 0) {
    const query = queryOf(terms);
    this.#checkTerms(terms);
    const area = this.#lookupText(query, 'terms');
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

  /** The ranked search: the records for what a person typed, best first, with the notes on its words. */
  search(text, options = {}) {
    const { limit, start, from, field, flags } = searchOptions(options);
    const units = this.#pass(checkText(text, 'text'));
    return this.#results(this.#exports.KelvoranSearch(this.#input, units, field, from, start, limit, flags, this.#scratch), 'text', start);
  }

  /** Every record that contains the whole text, forgiving of letter case, accents and apostrophes, in table order. */
  searchContaining(text, options = {}) {
    const { limit, start, from, field, flags } = searchOptions(options);
    const units = this.#pass(checkText(text, 'text'));
    return this.#results(this.#exports.KelvoranSearchContaining(this.#input, units, field, from, start, limit, flags, this.#scratch), 'text', start);
  }

  /**
   * Every record that holds every term, forgiving as searchContaining(), in table order: a list of
   * terms, or a query of ";"-closed terms read by grammar 'closed' (the default: text after the last
   * ";" is refused) or 'pieces' (every ";"-separated piece is a term, trimmed, empty ones left out).
   */
  searchTerms(terms, options = {}) {
    const { grammar = 'closed', ...rest } = checkOptions(options, ['limit', 'start', 'from', 'field', 'countTotal', 'grammar']);
    const policy = Array.isArray(terms) ? K.TERMS_CLOSED : checkChoice(grammar, 'grammar', GRAMMARS);
    const { limit, start, from, field, flags } = searchOptions(rest);
    const query = queryOf(terms);
    this.#checkTerms(terms);
    const units = this.#pass(query);
    return this.#results(this.#exports.KelvoranSearchTerms(this.#input, units, policy, field, from, start, limit, flags, this.#scratch), 'terms', start);
  }

  /**
   * The terms of a query string as searchTerms() reads it by grammar ('closed', the default, or
   * 'pieces'), for filter() and filterAll(), which take a list: the grammar is the C++'s, not read here.
   */
  terms(query, options = {}) {
    const { grammar = 'closed' } = checkOptions(options, ['grammar']);
    const policy = checkChoice(grammar, 'grammar', GRAMMARS);
    const units = this.#pass(checkText(query, 'query'));
    return this.#answer(this.#exports.KelvoranReadTerms(this.#input, units, policy, this.#scratch), (answer) => Object.freeze(
      Array.from({ length: this.#exports.KelvoranAnswerCount(answer, K.LIST_TERMS) }, (_, i) => this.#text(answer, K.LIST_TERMS, i, K.TERM_TEXT))), 'query');
  }

  /**
   * The amount of food that text gives, as the kelvoran command takes it: a number above 0 with up
   * to six decimals, an optional space, then g, kg, ml or l ("250g", "1.5 kg"), at most 1000000 kg
   * or l. microUnits are millionths of a gram, or of a millilitre for a volume. Null for anything else.
   */
  amount(text) {
    const units = this.#pass(checkText(text, 'text'));
    const problem = this.#exports.KelvoranAmountFor(-1, this.#input, units, this.#scratch);
    return this.#answer(problem, (answer) => (problem === K.PROBLEM_NONE ? this.#item(answer, 0).amount : null), 'text');
  }

  /**
   * An amount of food for the record at index, as `kelvoran get INDEX --amount` reads it: the amount,
   * the same in the kind of the record's portion (converted at the food's density where it is of the
   * other kind), its energy, or the problem that keeps it from having one.
   */
  amountFor(index, text) {
    const units = this.#pass(checkText(text, 'text'));
    const problem = this.#exports.KelvoranAmountFor(toInt32(index, 'index'), this.#input, units, this.#scratch);
    return this.#answer(problem, (answer) => this.#item(answer, 0), 'text');
  }

  /**
   * A meal's energy: each item is a text as the kelvoran command takes it ("150g apple pie", "2 slices
   * of white bread", "a can of cola", "half a cup of whole milk", "2l 1043") or { amount: '2 slices',
   * food: 'white bread' | 2129 }; a text may hold several items joined by commas, "and" or "with"
   * (options.lines, true by default), each item then saying which it came from (input). A food whose
   * words did not all match is not summed (not-a-food, with its candidates) unless options.bestMatch,
   * which takes the best match and marks it guessed. Each item's energy is rounded half up; the total
   * is the exact sum of the items, rounded once.
   */
  sum(items, options = {}) {
    if (!Array.isArray(items)) throw new TypeError(`items must be an array, not ${items === null ? 'null' : typeof items}`);
    const given = items.map(itemOf); // every item checked before the meal starts
    const flags = mealFlags(options);
    const exports = this.#exports;
    return this.#answer(exports.KelvoranMealStart(flags, this.#scratch), (meal) => {
      const inputs = []; // for each item read, the item given it came from
      given.forEach(({ text, amountUnits }, i) => {
        const units = this.#pass(text);
        const code = exports.KelvoranMealAdd(meal, this.#input, units, amountUnits);
        if (code < 0) throw this.#refusal(code, `items[${i}]`);
        while (inputs.length < exports.KelvoranAnswerCount(meal, K.LIST_ITEMS)) inputs.push(i);
      });
      const summary = (field) => this.#number(meal, K.LIST_SUMMARY, 0, field);
      const missing = summary(K.SUMMARY_MISSING);
      return Object.freeze({
        items: Object.freeze(inputs.map((input, i) => Object.freeze({ ...this.#item(meal, i), input }))),
        total: Object.freeze({ kcal: summary(K.SUMMARY_KCAL), kJ: summary(K.SUMMARY_KJ) }),
        missing,
        complete: missing === 0,
      });
    });
  }

  /**
   * The household servings of the record at index (a slice, a cup, a can), each with its weight, or
   * volume for a record per 100 ml, where the figure comes from and its energy; null outside
   * 0..foodCount-1. Empty until the servings are loaded (servingsLoaded).
   */
  servings(index) {
    const code = this.#exports.KelvoranServings(toInt32(index, 'index'), this.#scratch);
    if (code === K.ERROR_RANGE) return null;
    return this.#answer(code, (answer) => Object.freeze(Array.from({ length: code }, (_, i) => {
      const number = (field) => this.#number(answer, K.LIST_SERVINGS, i, field);
      const text = (field) => this.#text(answer, K.LIST_SERVINGS, i, field);
      return Object.freeze({
        serving: text(K.SERVING_NAME),
        amount: Object.freeze({ microUnits: number(K.SERVING_AMOUNT), volume: number(K.SERVING_VOLUME) === 1, text: text(K.SERVING_AMOUNT_TEXT) }),
        source: text(K.SERVING_SOURCE),
        kcal: number(K.SERVING_KCAL),
        kJ: number(K.SERVING_KJ),
      });
    })), 'index');
  }

  /** Whether the records' servings are known: load() reads them unless told not to; loadServings() reads them later. */
  get servingsLoaded() {
    return this.#exports.KelvoranServingsLoad(0, 0) > 0;
  }

  /** Reads the servings from the text of kelvoran_servings.tsv (it comes with the module); the number of records with servings. */
  loadServings(table) {
    const units = this.#pass(checkText(table, 'table'));
    const code = this.#exports.KelvoranServingsLoad(this.#input, units);
    if (code === K.ERROR_NOT_SERVINGS) throw new RangeError('table is not the text of kelvoran_servings.tsv');
    if (code < 0) throw this.#refusal(code, 'table');
    return code;
  }

  // The answer a call made (its handle in the scratch area) read by read, then freed; a refusal thrown.
  #answer(code, read, what = 'text') {
    if (code < 0) throw this.#refusal(code, what);
    const answer = new Uint32Array(this.#exports.memory.buffer, this.#scratch, 1)[0];
    try {
      return read(answer);
    } finally {
      this.#exports.KelvoranAnswerFree(answer);
    }
  }

  #refusal(code, what) {
    if (code === K.ERROR_TEXT) {
      const message = this.#allocate(2 * 160);
      try {
        this.#exports.KelvoranCheckText(this.#input, this.#inputText.length, message, 160, 0);
        return new RangeError(`${what} ${this.#wide(message, 160)}`);
      } finally {
        this.#exports.KelvoranBufferFree(message);
      }
    }
    if (code === K.ERROR_UNCLOSED_TERM) return new RangeError(`${what} ends in text that no ";" closes (close it, or use grammar 'pieces')`);
    if (code === K.ERROR_MEMORY) return new RangeError('the module\'s memory ran out');
    return new Error(`kelvoran.wasm refused the call (${K.ERROR_NAMES[code] ?? code})`);
  }

  #results(code, what, start) {
    return this.#answer(code, (answer) => {
      // Each list packed, read where the interface wrote it; a record read the first time may grow
      // the memory, so the rows' view is taken again after it.
      let [numbers, at, end] = this.#pack32(answer, K.LIST_ROWS, ROW_FIELDS);
      const rows = [];
      const spans = () => {
        const last = at + 1 + numbers[at];
        const pairs = [];
        for (let j = at + 1; j < last; j += 2) pairs.push(Object.freeze([numbers[j], numbers[j + 1]]));
        at = last;
        return Object.freeze(pairs);
      };
      while (at < end) {
        const index = numbers[at];
        const food = this.#food(index);
        numbers = this.#memoryInts();
        const containsOnly = numbers[at + 1] === 1;
        at += 2;
        const all = spans();
        const category = spans();
        rows.push(Object.freeze({ ...food, rank: start + rows.length + 1, containsOnly, spans: all, highlights: Object.freeze({ category, food: spans() }) }));
      }
      const words = [];
      [numbers, at, end] = this.#pack32(answer, K.LIST_WORDS, WORD_FIELDS);
      while (at < end) {
        const typed = packedText(numbers, at);
        at += 1 + numbers[at];
        const match = K.MATCH_NAMES[numbers[at]];
        const readAs = packedText(numbers, at + 1);
        at += 2 + numbers[at + 1];
        words.push(Object.freeze({ typed, match, readAs }));
      }
      const unknownWords = [];
      for ([numbers, at, end] = this.#pack32(answer, K.LIST_UNKNOWN_WORDS, UNKNOWN_FIELDS); at < end; at += 1 + numbers[at]) {
        unknownWords.push(packedText(numbers, at));
      }
      const corrections = [];
      [numbers, at, end] = this.#pack32(answer, K.LIST_CORRECTIONS, CORRECTION_FIELDS);
      while (at < end) {
        const typed = packedText(numbers, at);
        at += 1 + numbers[at];
        corrections.push(Object.freeze({ typed, readAs: packedText(numbers, at) }));
        at += 1 + numbers[at];
      }
      const total = this.#number(answer, K.LIST_SUMMARY, 0, K.SUMMARY_TOTAL);
      return Object.freeze({
        rows: Object.freeze(rows),
        total: total < 0 ? null : total,
        words: Object.freeze(words),
        unknownWords: Object.freeze(unknownWords),
        corrections: Object.freeze(corrections),
        someWordsOnly: this.#number(answer, K.LIST_SUMMARY, 0, K.SUMMARY_SOME_WORDS) === 1,
      });
    }, what);
  }

  // A meal's item, or an amount's, as the interface gives it.
  #item(answer, i) {
    const number = (field) => this.#number(answer, K.LIST_ITEMS, i, field);
    const text = (field) => this.#text(answer, K.LIST_ITEMS, i, field);
    const problem = number(K.ITEM_PROBLEM);
    const micro = number(K.ITEM_AMOUNT);
    const gramsPerLitre = number(K.ITEM_GRAMS_PER_LITRE);
    const index = number(K.ITEM_INDEX);
    const amount = micro === 0 ? null : Object.freeze({ microUnits: micro, volume: number(K.ITEM_VOLUME) === 1, text: text(K.ITEM_AMOUNT_TEXT) });
    const converted = gramsPerLitre === 0 ? null : Object.freeze({
      amount: Object.freeze({ microUnits: number(K.ITEM_RECORD_AMOUNT), volume: number(K.ITEM_RECORD_VOLUME) === 1, text: text(K.ITEM_RECORD_AMOUNT_TEXT) }),
      gramsPerLitre,
      density: text(K.ITEM_DENSITY_TEXT),
      note: text(K.ITEM_CONVERTED_NOTE),
    });
    return Object.freeze({
      position: number(K.ITEM_POSITION),
      amountText: text(K.ITEM_AMOUNT_TYPED),
      foodText: text(K.ITEM_FOOD_TYPED),
      amount,
      food: index < 0 ? null : this.#food(index),
      converted,
      kcal: problem === K.PROBLEM_NONE ? number(K.ITEM_KCAL) : null,
      kJ: problem === K.PROBLEM_NONE ? number(K.ITEM_KJ) : null,
      problem: problem === K.PROBLEM_NONE ? null : K.PROBLEM_NAMES[problem],
      message: text(K.ITEM_MESSAGE),
      serving: text(K.ITEM_SERVING),
      how: text(K.ITEM_HOW),
      guessed: number(K.ITEM_GUESSED) === 1,
      candidates: Object.freeze(this.#ints(answer, K.LIST_ITEMS, i, K.ITEM_CANDIDATES).map((index) => this.#food(index))),
    });
  }

  #number(answer, list, item, field) {
    const code = this.#exports.KelvoranAnswerNumber(answer, list, item, field, this.#scratch + 8);
    if (code < 0) throw this.#refusal(code, 'field');
    // At most 10^15 but where -1 says none: a number holds each exactly.
    return Number(new BigInt64Array(this.#exports.memory.buffer, this.#scratch + 8, 1)[0]);
  }

  #text(answer, list, item, field) {
    const exports = this.#exports;
    const needed = exports.KelvoranAnswerText(answer, list, item, field, 0, 0);
    if (needed < 0) throw this.#refusal(needed, 'field');
    const out = this.#allocate(2 * (needed + 1));
    try {
      exports.KelvoranAnswerText(answer, list, item, field, out, needed + 1);
      return this.#wide(out, needed + 1);
    } finally {
      exports.KelvoranBufferFree(out);
    }
  }

  #ints(answer, list, item, field) {
    const exports = this.#exports;
    const needed = exports.KelvoranAnswerInts(answer, list, item, field, 0, 0);
    if (needed < 0) throw this.#refusal(needed, 'field');
    if (needed === 0) return [];
    const out = this.#allocate(4 * needed);
    try {
      exports.KelvoranAnswerInts(answer, list, item, field, out, needed);
      return Array.from(new Int32Array(exports.memory.buffer, out, needed));
    } finally {
      exports.KelvoranBufferFree(out);
    }
  }

  // The numbers of every item of list, packed by the interface in one call (two when the area grows):
  // fields is one of FIELD_LISTS. The memory's numbers and where the list begins and ends in them,
  // until the next call into the module.
  #pack32(answer, list, fields) {
    const exports = this.#exports;
    const wanted = this.#fieldLists.get(fields);
    let needed = exports.KelvoranAnswerPack(answer, list, wanted, fields.length, this.#pack, this.#packInts);
    if (needed > this.#packInts) {
      exports.KelvoranBufferFree(this.#pack);
      this.#packInts = 0;
      this.#pack = this.#allocate(4 * needed);
      this.#packInts = needed;
      needed = exports.KelvoranAnswerPack(answer, list, wanted, fields.length, this.#pack, this.#packInts);
    }
    if (needed < 0) throw this.#refusal(needed, 'field');
    return [this.#memoryInts(), this.#pack / 4, this.#pack / 4 + needed];
  }

  // The module's memory as 32-bit numbers, made again when it has grown.
  #ints32 = new Int32Array(0);
  #memoryInts() {
    const buffer = this.#exports.memory.buffer;
    if (this.#ints32.buffer !== buffer) this.#ints32 = new Int32Array(buffer);
    return this.#ints32;
  }

  #allocate(bytes) {
    const address = this.#exports.KelvoranBufferNew(bytes);
    if (address === 0) throw new RangeError(`${bytes} bytes are more than the module's memory holds`);
    return address;
  }

  #inputText = '';

  // Copies text into the module's input area: gives its units, or for a lookup (terminated) the area.
  // A lookup's text in the module's memory, NUL-terminated, once the host interface's rule for text
  // (a NUL, a lone surrogate) holds it: every door holds what it is given to that one rule.
  #lookupText(text, what) {
    const area = this.#pass(text, true);
    if (this.#exports.KelvoranCheckText(this.#input, text.length, 0, 0, 0) === K.ERROR_TEXT) throw this.#refusal(K.ERROR_TEXT, what);
    return area;
  }

  // Each term of a list by the same rule, so that a refusal names the term and the place in it.
  #checkTerms(terms) {
    if (Array.isArray(terms)) terms.forEach((term, i) => this.#lookupText(term, `terms[${i}]`));
  }

  #pass(text, terminated = false) {
    if (text.length + 1 > this.#inputUnits) {
      // The old text is not needed: a fresh area, not a copy of the old one.
      this.#exports.KelvoranBufferFree(this.#input);
      this.#inputUnits = 0;
      this.#input = this.#allocate(2 * (text.length + 1));
      this.#inputUnits = text.length + 1;
    }
    const units = new Uint16Array(this.#exports.memory.buffer, this.#input, text.length + 1);
    for (let i = 0; i < text.length; ++i) units[i] = text.charCodeAt(i);
    units[text.length] = 0;
    this.#inputText = text;
    return terminated ? this.#input : text.length;
  }

  // The text at address, up to its terminator or most units.
  #wide(address, most = ANSWER_UNITS) {
    const buffer = this.#exports.memory.buffer;
    const units = new Uint16Array(buffer, address, Math.min(most, (buffer.byteLength - address) / 2));
    const end = units.indexOf(0);
    return unitsText(units.subarray(0, end < 0 ? units.length : end));
  }

  #hit(answer) {
    const text = this.#wide(answer);
    if (text === NOT_FOUND) return null;
    // "<index>-<record>": the index is the run of digits before the first "-".
    return this.#food(Number(text.slice(0, text.indexOf('-'))));
  }

  // The record at index with its fields as the interface splits it, made once per record; null out of range.
  #food(index) {
    if (this.#foods[index]) return this.#foods[index];
    const exports = this.#exports;
    if (exports.KelvoranRecordFields(index, this.#scratch, 0) < 0) return null;
    const parts = this.#allocate(4 * K.RECORD_PARTS);
    let fields;
    try {
      exports.KelvoranRecordFields(index, parts, K.RECORD_PARTS);
      fields = new Int32Array(exports.memory.buffer, parts, K.RECORD_PARTS).slice();
    } finally {
      exports.KelvoranBufferFree(parts);
    }
    const record = this.#wide(exports.FoodPicker(index));
    const nameAt = fields[K.RECORD_NAME_BEGIN];
    const portionAt = fields[K.RECORD_PORTION_BEGIN];
    const food = Object.freeze({
      index,
      category: record.slice(0, fields[K.RECORD_CATEGORY_LENGTH]),
      food: record.slice(nameAt, nameAt + fields[K.RECORD_NAME_LENGTH]),
      portion: record.slice(portionAt, portionAt + fields[K.RECORD_PORTION_LENGTH]),
      kcal: fields[K.RECORD_KCAL],
      kJ: fields[K.RECORD_KJ],
      record,
    });
    this.#foods[index] = food;
    return food;
  }
}
