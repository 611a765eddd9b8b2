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
  /** Its place in the answer, 1 for the first (the best match, for search()); start + 1 for a later window. */
  readonly rank: number;
  /** Answered only because the record contains the whole text, not for its words. */
  readonly containsOnly: boolean;
  /** The stretches of `record` that matched, in record order: the words matched (typos too), or the text found. */
  readonly spans: readonly Span[];
  /** The same stretches within `category` and within `food`, counted from the start of each. */
  readonly highlights: { readonly category: readonly Span[]; readonly food: readonly Span[] };
}

/** How a word of a ranked search was read. */
export type WordMatch = 'as-typed' | 'other-form' | 'other-name' | 'typo' | 'not-food' | 'unknown';

/** A word of the text and how search() read it. */
export interface SearchWord {
  /** As typed. */
  readonly typed: string;
  readonly match: WordMatch;
  /** The record word or other name it was read as ('other-form', 'other-name', 'typo'); else empty. */
  readonly readAs: string;
}

/** What every search answers: the rows in order, and the notes on the text. */
export interface SearchResults {
  /** The records found, in the search's order: rows start to start + limit - 1. */
  readonly rows: readonly SearchResult[];
  /** Every match, limit aside; null when countTotal was false. */
  readonly total: number | null;
  /** Each word of the text within the word bounds, in order, and how it was read (search() only). */
  readonly words: readonly SearchWord[];
  /** The words that no record holds in any form the ranked search accepts, as typed (search() only). */
  readonly unknownWords: readonly string[];
  /**
   * What to tell of the words, as `kelvoran find` says it: each typo, and the words of one other name
   * together ({ typed: 'double cream', readAs: 'heavy cream' }); plurals are no correction.
   */
  readonly corrections: readonly { readonly typed: string; readonly readAs: string }[];
  /** Whether the best rows hold only some of the text's food words: no record holds them all (search() only). */
  readonly someWordsOnly: boolean;
}

/** What every search takes. An unknown option is an error. */
export interface SearchOptions {
  /** At most this many rows; a whole number, Infinity by default. */
  limit?: number;
  /** The first row to answer (0 by default): with limit, a window of the answer. */
  start?: number;
  /** Only records at or after this index (0 by default; cut to 32 bits as a start is). */
  from?: number;
  /** Where to look: 'record' (the name and the category, then the whole record), 'name' or 'category'. */
  field?: 'record' | 'name' | 'category';
  /** Count every match into total (true by default); false lets search() stop once its rows are certain. */
  countTotal?: boolean;
}

/** searchTerms() reads a query string by grammar: 'closed' refuses text after the last ";", 'pieces' takes every piece. */
export interface SearchTermsOptions extends SearchOptions {
  grammar?: 'closed' | 'pieces';
}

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
  /** As every door writes it: "250 g", "22.556391 ml". */
  readonly text: string;
}

/** An item of a meal given in two parts: an amount as amount() takes it, and a food. */
export interface MealItemInput {
  /** "150g", "330 ml", "2 slices", "1 medium", "half a cup", "8 oz" (docs/amounts.md). */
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
  | 'total-too-large'     // the meal's total would pass 64 bits
  | 'not-a-number'        // a number in a form not read: "1e308g", "0x10g", "NaN g"
  | 'ambiguous-number'    // "1,500 g": 1500 g or 1.5 g, and neither is assumed
  | 'unit-alone'          // a unit with no count before it: "g apple"
  | 'two-amounts'         // two amounts in one item: "200g 300g apple"
  | 'no-serving'          // a serving, measure of volume or piece the food has no figure for
  | 'not-a-food';         // the food's words did not all match one record (an unknown word, a typo): see candidates

/** One household serving of a record (a slice, a cup, a can), as servings() gives them. */
export interface Serving {
  /** The words that follow a count: "slice", "medium", "cup sliced", "can". */
  readonly serving: string;
  /** One serving: a weight, or a volume for a record given per 100 ml. */
  readonly amount: Amount;
  /** Where the figure comes from: "SR24 09040 medium ..." (USDA SR24's household measure) or "pack: can of 330 ml". */
  readonly source: string;
  /** One serving's energy, rounded half up. */
  readonly kcal: number;
  readonly kJ: number;
}

/** What sum() takes beside its items. */
export interface SumOptions {
  /** Sum the best match of a food whose words did not all match, marking it guessed (default false: not-a-food). */
  readonly bestMatch?: boolean;
  /** A text may hold several items joined by commas, "and" or "with" (default true). */
  readonly lines?: boolean;
}

/** What load() takes beside the module. */
export interface LoadOptions {
  /**
   * The records' servings: true (the default) reads the package's kelvoran_servings.tsv (in a browser
   * only for the default module: with a module given, none), false none until loadServings(), or the
   * table's address.
   */
  readonly servings?: boolean | string | HostType<'URL'>;
}

/** One item of a meal as sum() read it, or an amount as amountFor() read it. */
export interface MealItemResult {
  /** 1 for the meal's first item; 0 for amountFor(). */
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
  readonly converted: {
    readonly amount: Amount;
    readonly gramsPerLitre: number;
    /** "1.33 g/ml". */
    readonly density: string;
    /** "22.556391 ml at 1.33 g/ml". */
    readonly note: string;
  } | null;
  /** The item's energy rounded half up; null when it was not summed. */
  readonly kcal: number | null;
  readonly kJ: number | null;
  /** Why it was not summed, or null. */
  readonly problem: MealProblem | null;
  /** One line naming what is wrong, as the kelvoran command says it; empty when summed. */
  readonly message: string;
  /** The food's serving or the unit the amount took ("slice", "US cup"); empty for g and ml. */
  readonly serving: string;
  /** How the amount was reached: "2 x slice of 28 g (SR24 18069 slice)", "1 x pint of 568.3 ml (...), the food's own pint". */
  readonly how: string;
  /** The food's words did not all match and bestMatch took the best answer. */
  readonly guessed: boolean;
  /** For 'not-a-food': the best matching records, best first. */
  readonly candidates: readonly Food[];
}

/** An item of sum()'s answer. */
export interface MealItemSummed extends MealItemResult {
  /** The position in sum()'s items of the item given it came from (a text may hold several). */
  readonly input: number;
}

/** What sum() answers. */
export interface MealResult {
  /** Every item in the order given, those with a problem too. */
  readonly items: readonly MealItemSummed[];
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
  /**
   * The first record at or after start that contains text, letter case ignored (a to z and the accented letters).
   * Refuses (RangeError) a text with a NUL or a lone surrogate, as every call that takes text does.
   */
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
   * those that contain the whole text anywhere. An empty text gives every record in table order.
   * Refuses (RangeError) a text with a NUL or a lone surrogate, as the kelvoran command does.
   */
  search(text: string, options?: SearchOptions): SearchResults;
  /**
   * Every record that contains the whole text, letter case, accents, compatibility forms and the kind
   * of apostrophe ignored ("rosti" finds Rösti), in table order.
   */
  searchContaining(text: string, options?: SearchOptions): SearchResults;
  /**
   * Every record that holds every term, forgiving as searchContaining(): a list of terms (none holding
   * ";"), or a query string read by options.grammar ('closed' by default: a tail no ";" closes is a RangeError).
   */
  searchTerms(terms: readonly string[] | string, options?: SearchTermsOptions): SearchResults;
  /**
   * The terms of a query string as searchTerms() reads it by options.grammar ('closed' by default: a
   * tail no ";" closes is a RangeError), for filter() and filterAll(), which take a list.
   */
  terms(query: string, options?: { grammar?: 'closed' | 'pieces' }): readonly string[];
  /**
   * The amount that text gives, as the kelvoran command takes it: a number above 0 with up to six
   * decimals, an optional space, then g, kg, ml or l ("250g", "1.5 kg"), at most 1000000 kg or l;
   * null for anything else.
   */
  amount(text: string): Amount | null;
  /**
   * An amount of the record at index, as `kelvoran get INDEX --amount` reads it: its energy, converted
   * at the food's density where the amount is of the other kind than the portion, or its problem.
   */
  amountFor(index: number, text: string): MealItemResult;
  /**
   * A meal's energy, item by item and in total, as `kelvoran sum` gives it. An item is a text as the
   * command takes it, amount and food in either order ("150g apple pie", "apple pie 150g", "2l 1043"),
   * or an amount and a food given apart. A mass of a food given per 100 ml (or a volume of one per
   * 100 g) is converted at the density the food data gives it, and is a 'no-density' problem where it
   * gives none. Each item's energy is rounded half up; the total is the exact sum, rounded once
   * (356 + 27 shown, 382 in total for 355.5 + 26.5).
   */
  sum(items: readonly (string | MealItemInput)[], options?: SumOptions): MealResult;
  /**
   * The household servings of the record at index, as `kelvoran get INDEX --servings` lists them;
   * empty for a record without any (and until the servings are loaded); null outside 0 to foodCount - 1.
   */
  servings(index: number): readonly Serving[] | null;
  /** Whether the servings are loaded: load() reads them unless told not to. */
  readonly servingsLoaded: boolean;
  /** Reads the servings from the text of kelvoran_servings.tsv; the number of records with servings. RangeError for another text. */
  loadServings(table: string): number;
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
 * http(s) address). Bytes and compiled modules are instantiated directly. Anything else is a TypeError.
 */
export declare function load(source?: HostType<'URL'> | string | ModuleBytes | CompiledModule, options?: LoadOptions): Promise<Kelvoran>;

/** The package's exports as one object, for `import kelvoran from 'kelvoran'`. */
declare const kelvoran: { readonly load: typeof load; readonly Kelvoran: typeof Kelvoran };
export default kelvoran;
