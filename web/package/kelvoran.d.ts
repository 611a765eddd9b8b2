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
   * Every record that contains text, forgiving: letter case, accents and compatibility forms are
   * ignored, and ' ` ´ ‘ ’ are one character ("rosti" finds Rösti).
   */
  search(text: string): Food[];
  /** Every record that holds every term, forgiving as search(); terms as for filter(). */
  searchTerms(terms: readonly string[] | string): Food[];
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
