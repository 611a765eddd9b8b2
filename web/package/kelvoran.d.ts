/** One record of the food table, split into its fields. */
export interface Food {
  /** Position in the table, 0 to foodCount - 1. */
  readonly index: number;
  /** The category label, one of `categories`. */
  readonly category: string;
  /** The food's name (it may hold a comma). */
  readonly food: string;
  /** The reference portion: "100g" or "100ml". */
  readonly portion: string;
  /** Kilocalories in the portion. */
  readonly kcal: number;
  /** Kilojoules in the portion. */
  readonly kJ: number;
  /** The record as the library gives it: category, food, portion, "<kcal> cal", "<kJ> kJ". */
  readonly record: string;
}

/** A stretch of text to highlight: UTF-16 offsets, begin inclusive, end exclusive, as `slice()` takes them. */
export type Span = readonly [begin: number, end: number];

/** A record that a search found: its Food, its place in the answer and what to highlight. */
export interface SearchResult extends Food {
  /** Its place in the answer, 1 for the first (the best match, in order 'rank'). */
  readonly rank: number;
  /** The stretches of `record` that matched, in record order: the words matched (typos too), or the text found. */
  readonly spans: readonly Span[];
  /** The same stretches within `category` and within `food`, counted from the start of each. */
  readonly highlights: { readonly category: readonly Span[]; readonly food: readonly Span[] };
}

/** What search() and searchTerms() answer: the results in order, and the words that no record holds. */
export interface SearchResults extends Array<SearchResult> {
  /**
   * The words of the text that no record holds in any form the ranked search accepts, as typed
   * (empty for order 'index' and for searchTerms()). Arrays made from this one (slice(), map()) lack it.
   */
  readonly unknownWords: readonly string[];
}

/** How search() looks and orders its answer. */
export interface SearchOptions {
  /** At most this many results; a whole number, Infinity by default. */
  limit?: number;
  /**
   * 'rank' (the default): best match first, word by word, forgiving of word order, plurals, spacing
   * and typos, then the records that contain the whole text. 'index': every record that contains the
   * text, forgiving of letter case and accents, in table order.
   */
  order?: 'rank' | 'index';
  /** Only records at or after this index (0 by default; cut to 32 bits as a start is). */
  from?: number;
  /** Where to look: 'record' (the name and the category, then the whole record), 'name' or 'category'. */
  field?: 'record' | 'name' | 'category';
}

/** searchTerms() keeps table order. */
export type SearchTermsOptions = Omit<SearchOptions, 'order'> & { order?: 'index' };

/** One category: the records first to last, inclusive. */
export interface Category {
  readonly label: string;
  readonly first: number;
  readonly last: number;
}

/** An amount of food, as `amount()` gives it. */
export interface Amount {
  /** Millionths of a gram, or of a millilitre for a volume: 1 to 10^15. */
  readonly microUnits: number;
  /** True for ml and l, false for g and kg. */
  readonly volume: boolean;
}

/** An item of a meal given in two parts: an amount as amount() takes it, and a food. */
export interface MealItemInput {
  /** "150g", "330 ml", "1.5 kg", "2l". */
  readonly amount: string;
  /** A record's index (827), or a text that takes the ranked search's first answer ("apple pie"). */
  readonly food: number | string;
}

/** Why an item of a meal was not summed. */
export type MealProblem =
  | 'no-amount'           // no amount before or after the food
  | 'amount-out-of-range' // shaped as an amount, but 0, above 1000000 kg or l, or with more than six decimals
  | 'no-food'             // no food given, no record at the index, or nothing the search finds
  | 'no-density'          // a mass of a food given per 100 ml (or a volume of one per 100 g) with no density known
  | 'not-utf8'
  | 'total-too-large';

/** One item of a meal as sum() read it. */
export interface MealItemResult {
  /** 1 for the meal's first item. */
  readonly position: number;
  /** The amount as typed ("330 ml"), empty when none was found. */
  readonly amountText: string;
  /** The food as typed ("coca cola", "1043"). */
  readonly foodText: string;
  /** The amount, once read. */
  readonly amount: Amount | null;
  /** The record the item took, once known (for 'no-density' too); null for 'no-food'. */
  readonly food: Food | null;
  /**
   * The amount in the kind of the record's portion when it was of the other kind (grams of a food per
   * 100 ml), converted at the record's density in g per litre; note reads "22.556391 ml at 1.33 g/ml".
   */
  readonly converted: { readonly amount: Amount; readonly gramsPerLitre: number; readonly note: string } | null;
  /** The item's energy rounded half up; null when it was not summed. */
  readonly kcal: number | null;
  readonly kJ: number | null;
  /** Why it was not summed, or null. */
  readonly problem: MealProblem | null;
  /** One line naming what is wrong, as the kelvoran command says it; empty when summed. */
  readonly message: string;
}

/** What sum() answers. */
export interface MealResult {
  /** Every item in the order given, those with a problem too. */
  readonly items: readonly MealItemResult[];
  /** The exact sum of the summed items' energies, rounded half up once. */
  readonly total: { readonly kcal: number; readonly kJ: number };
  /** How many items were not summed. */
  readonly missing: number;
  /** Every item was summed: the total is the whole meal's. */
  readonly complete: boolean;
}

/** The food table's lookups over one module instance; made by load() only (`new Kelvoran()` throws). */
export declare class Kelvoran {
  private constructor();
  /** Number of records (2225). */
  readonly foodCount: number;
  /** The 44 categories in table order. */
  readonly categories: readonly Category[];
  /** Bytes of the module's memory: it grows with the longest text passed, never with the number of calls. */
  readonly memoryBytes: number;
  /** The record at index, or null outside 0 to foodCount - 1. */
  get(index: number): Food | null;
  /** The first record at or after start that contains text, letter case ignored (a to z and the accented letters). */
  find(text: string, start?: number): Food | null;
  /**
   * The first record at or after start that contains every term: a list of terms, or one query
   * with each term closed by ";" (text after the last ";" is no term). A term of a list may not hold ";".
   */
  filter(terms: readonly string[] | string, start?: number): Food | null;
  /** Every record find() gives by resuming one past each hit. */
  findAll(text: string, start?: number): Food[];
  /** Every record filter() gives by resuming one past each hit. */
  filterAll(terms: readonly string[] | string, start?: number): Food[];
  /**
   * The records for what a person typed, best first: matched word by word against each food name and
   * category, forgiving of word order, plurals, spacing and typos ("bannana", "hashbrowns"), then
   * those that contain the whole text anywhere. `order: 'index'` lists every record that contains the
   * text, letter case, accents, compatibility forms and the kind of apostrophe ignored ("rosti"
   * finds Rösti), in table order. An empty text gives every record in table order.
   */
  search(text: string, options?: SearchOptions): SearchResults;
  /** Every record that holds every term, forgiving as search() in order 'index'; terms as for filter(). */
  searchTerms(terms: readonly string[] | string, options?: SearchTermsOptions): SearchResults;
  /**
   * The amount that text gives, as the kelvoran command takes it: a number above 0 with up to six
   * decimals, an optional space, then g, kg, ml or l ("250g", "1.5 kg"), at most 1000000 kg or l;
   * null for anything else.
   */
  amount(text: string): Amount | null;
  /** The energy in amount for a figure per 100 g or 100 ml (a record's kcal or kJ), rounded half up. */
  energyIn(amount: Amount, perHundred: number): number;
  /** Whether a record's portion ("100g" or "100ml") is of the amount's kind, mass or volume. */
  portionFits(amount: Amount, portion: string): boolean;
  /**
   * A meal's energy, item by item and in total, as `kelvoran sum` gives it. An item is a text as the
   * command takes it, amount and food in either order ("150g apple pie", "apple pie 150g", "2l 1043"),
   * or an amount and a food given apart. A mass of a food given per 100 ml (or a volume of one per
   * 100 g) is converted at the density the food data gives it, and is a 'no-density' problem where it
   * gives none. Each item's energy is rounded half up; the total is the exact sum, rounded once
   * (356 + 27 shown, 382 in total for 355.5 + 26.5).
   */
  sum(items: readonly (string | MealItemInput)[]): MealResult;
}

// What load() takes, declared without the DOM library so that node-only projects compile too:
// each is the host's own type where the host declares it (the DOM library, @types/node).
type HostType<Name extends string> = typeof globalThis extends Record<Name, { prototype: infer T }> ? T : never;
/** A compiled module (WebAssembly.Module), where the host declares WebAssembly. */
export type CompiledModule = typeof globalThis extends { WebAssembly: { Module: { prototype: infer T } } } ? T : never;
/** The module's bytes, as fetch() or readFile() give them. */
export type ModuleBytes = ArrayBuffer | ArrayBufferView;

/**
 * Loads the module. Without an argument: kelvoran.wasm beside kelvoran.js (a bundler that follows
 * `new URL('./kelvoran.wasm', import.meta.url)` copies it into its output). A URL object is taken as
 * it is. A string is resolved as fetch() resolves it: in a browser against the page's base address
 * (not against kelvoran.js), under node against the current directory (a file path, or a file: or
 * http(s) address). Bytes and compiled modules are instantiated directly.
 */
export declare function load(source?: HostType<'URL'> | string | ModuleBytes | CompiledModule): Promise<Kelvoran>;
