/* Kelvoran's host interface: the searches, the records' fields and categories, amounts of food and
 * meals, for every door that reaches C more easily than C++: Python's ctypes, the WebAssembly
 * module (which exports exactly these functions beside the three lookups), any C host. The host
 * library libkelvoran-search.so.1 reads the records through FoodPicker of libkelvoran, so its
 * answers follow the installed table. The names and numbers below are listed once in
 * host/kelvoran_search.names, which the doors' tables are generated from and checked against.
 *
 * Version. KelvoranVersion() answers KELVORAN_SEARCH_VERSION, the version of this contract: it
 * grows when functions, lists or fields are added, and the soname with it when one changes.
 *
 * Texts in. A text is KelvoranWideChar units (UTF-16) and a length in units; a length of -1
 * reads up to a NUL terminator. Every text is checked first as host/text_validation.h says: a
 * NUL, an unpaired surrogate, a length below -1 are refused with KELVORAN_ERROR_TEXT (or
 * KELVORAN_ERROR_ARGUMENT); KelvoranCheckText says why and where.
 *
 * Answers. A search, a meal, an amount and the categories answer a KelvoranAnswer: an opaque
 * handle that the caller owns and ends with KelvoranAnswerFree. It holds lists (KELVORAN_LIST_),
 * each of items that hold fields (KELVORAN_ROW_, KELVORAN_WORD_ ...), read by number: a field is a
 * number (KelvoranAnswerNumber), a text (KelvoranAnswerText) or a list of 32-bit numbers
 * (KelvoranAnswerInts); KelvoranAnswerPack reads the numbers of a whole list in one call. New
 * fields and lists are additions: a door that does not know one never sees it. Nothing is kept
 * between calls: two callers, or two threads, never see each other's answers.
 *
 * Caller buffers. One rule: a function that writes to a caller's buffer takes it with its
 * capacity (in its units), writes at most capacity units, and answers how many units the whole
 * answer needs (for a text, the NUL terminator not counted; a text is written NUL-terminated, cut
 * short to capacity - 1 units when it does not fit). A null buffer with capacity 0 asks the size.
 *
 * Errors. Every function answering int32_t answers a KELVORAN_ERROR_ code (all below 0) for what
 * it refuses, and writes nothing then; no call crashes on bad input, throws or exits.
 *
 * Threads and costs. Every function is safe from any number of threads at once. The records are
 * read and indexed on the first call that needs them (a compiled-in index makes this a copy);
 * after that a search costs about what the C++ search costs (host/ranked_search.h), reading a
 * field a few nanoseconds, and no call but a search, a meal item or an amount allocates. */
#ifndef KELVORAN_SEARCH_H
#define KELVORAN_SEARCH_H

#include "lookup/food_picker.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KELVORAN_SEARCH_VERSION 1

/* What a function refuses. */
#define KELVORAN_ERROR_ARGUMENT (-1)      /* a null pointer where one is needed, a negative capacity */
#define KELVORAN_ERROR_TEXT (-2)          /* a text with a NUL or an unpaired surrogate */
#define KELVORAN_ERROR_FIELD (-3)         /* an unknown field, list, policy or flag, or one of another kind */
#define KELVORAN_ERROR_RANGE (-4)         /* an item or record index outside its list, a number beyond 32 bits */
#define KELVORAN_ERROR_UNCLOSED_TERM (-5) /* terms ending in text that no ";" closes, under KELVORAN_TERMS_CLOSED */
#define KELVORAN_ERROR_NOT_RECORD (-6)    /* a text that is no record */
#define KELVORAN_ERROR_NOT_MEAL (-7)      /* KelvoranMealAdd on an answer that is no meal */
#define KELVORAN_ERROR_MEMORY (-8)        /* no memory for a new answer */
#define KELVORAN_ERROR_NOT_SERVINGS (-9)  /* KelvoranServingsLoad given a text that is no servings table */

/* Where a search looks: a record's food name and category words (and then the whole record for
 * the text as it stands), its name, or its category. */
#define KELVORAN_FIELD_RECORD 0
#define KELVORAN_FIELD_NAME 1
#define KELVORAN_FIELD_CATEGORY 2

/* A search's flags. KELVORAN_COUNT_TOTAL: count every match (KELVORAN_SUMMARY_TOTAL); without it
 * the search may stop once its rows are certain, and the total is -1. */
#define KELVORAN_COUNT_TOTAL 1

/* A meal's flags (KelvoranMealStart). KELVORAN_MEAL_BEST_MATCH: sum the search's best answer for a food
 * whose words did not all match, marking the item GUESSED (else it is not summed: not-a-food).
 * KELVORAN_MEAL_LINES: a text given whole to KelvoranMealAdd may hold several items, joined by commas,
 * "and" or "with" (docs/amounts.md), each one an item of the meal. */
#define KELVORAN_MEAL_BEST_MATCH 1
#define KELVORAN_MEAL_LINES 2

/* How KelvoranSearchTerms reads ";" in a query: the one grammar of terms, with each door's policy
 * for text after the last ";" (docs/hosts.md says which door takes which). */
#define KELVORAN_TERMS_LIBRARY 0 /* as FoodPickerFilter: only ";"-closed terms, the tail dropped */
#define KELVORAN_TERMS_CLOSED 1  /* as the library, but a tail is KELVORAN_ERROR_UNCLOSED_TERM */
#define KELVORAN_TERMS_PIECES 2  /* every ";"-separated piece is a term, trimmed, empty pieces left out */

/* The lists of an answer. */
#define KELVORAN_LIST_SUMMARY 1       /* one item: the answer as a whole */
#define KELVORAN_LIST_ROWS 2          /* the records a search answers, in its order */
#define KELVORAN_LIST_WORDS 3         /* each word of a ranked search and how it was read */
#define KELVORAN_LIST_UNKNOWN_WORDS 4 /* the words of a ranked search that no record holds */
#define KELVORAN_LIST_ITEMS 5         /* a meal's items, or the one item of an amount */
#define KELVORAN_LIST_CATEGORIES 6    /* the categories in table order */
#define KELVORAN_LIST_CORRECTIONS 7   /* what to tell of the words: typos, other names (host/search_notes.h) */
#define KELVORAN_LIST_TERMS 8         /* the terms of a query, in the order given */
#define KELVORAN_LIST_SERVINGS 9      /* a record's servings, in its order */

/* Fields. Each number means one thing in every list that has it. */
#define KELVORAN_SUMMARY_TOTAL 10        /* number: every match of a search, -1 when not counted */
#define KELVORAN_SUMMARY_KCAL 11         /* number: a meal's total, its exact sum rounded half up once */
#define KELVORAN_SUMMARY_KJ 12           /* number */
#define KELVORAN_SUMMARY_ITEM_COUNT 13   /* number: a meal's items */
#define KELVORAN_SUMMARY_MISSING 14      /* number: items not summed */
#define KELVORAN_SUMMARY_SOME_WORDS 15   /* number: 1 when KelvoranSearch's best answer holds only some of its food words */
#define KELVORAN_ROW_INDEX 20            /* number: the record */
#define KELVORAN_ROW_CONTAINS_ONLY 21    /* number: 1 when answered only for containing the whole text */
#define KELVORAN_ROW_SPANS 22            /* ints: begin, end pairs of the record's matched stretches */
#define KELVORAN_ROW_CATEGORY_SPANS 23   /* ints: the same, cut to the category and counted from it */
#define KELVORAN_ROW_NAME_SPANS 24       /* ints: the same, cut to the food name and counted from it */
#define KELVORAN_WORD_TYPED 30           /* text: the word as typed (in WORDS, UNKNOWN_WORDS, CORRECTIONS) */
#define KELVORAN_WORD_MATCH 31           /* number: a KELVORAN_MATCH_ code */
#define KELVORAN_WORD_READ_AS 32         /* text: the record word or other name it was read as, or empty */
#define KELVORAN_ITEM_POSITION 40        /* number: 1 for a meal's first item */
#define KELVORAN_ITEM_PROBLEM 41         /* number: a KELVORAN_PROBLEM_ code */
#define KELVORAN_ITEM_INDEX 42           /* number: the record, -1 when none is known or not-a-food */
#define KELVORAN_ITEM_BY_INDEX 43        /* number: 1 when the food was given as an index */
#define KELVORAN_ITEM_AMOUNT 44          /* number: the amount as typed, in millionths of g or ml; 0 for none */
#define KELVORAN_ITEM_VOLUME 45          /* number: 1 when that amount is a volume */
#define KELVORAN_ITEM_RECORD_AMOUNT 46   /* number: the amount in the kind of the record's portion */
#define KELVORAN_ITEM_RECORD_VOLUME 47   /* number: 1 when that is a volume */
#define KELVORAN_ITEM_GRAMS_PER_LITRE 48 /* number: the density that converted it, 0 when none did */
#define KELVORAN_ITEM_KCAL 49            /* number: rounded half up; 0 when not summed */
#define KELVORAN_ITEM_KJ 50              /* number */
#define KELVORAN_ITEM_KCAL_WHOLE 51      /* number: KCAL_WHOLE + KCAL_HUNDRED_MILLIONTHS / 1e8 is exact */
#define KELVORAN_ITEM_KCAL_HUNDRED_MILLIONTHS 52
#define KELVORAN_ITEM_KJ_WHOLE 53
#define KELVORAN_ITEM_KJ_HUNDRED_MILLIONTHS 54
#define KELVORAN_ITEM_AMOUNT_TYPED 55            /* text: the amount as typed ("330 ml"), empty when none was found */
#define KELVORAN_ITEM_FOOD_TYPED 56              /* text: the food as typed ("coca cola", "1043") */
#define KELVORAN_ITEM_MESSAGE 57                 /* text: what keeps it out of the total, empty when summed */
#define KELVORAN_ITEM_PROBLEM_NAME 58            /* text: "no-amount", ..., empty when summed */
#define KELVORAN_ITEM_AMOUNT_TEXT 59             /* text: the amount read, "30 g", "1.5 ml"; empty for none */
#define KELVORAN_ITEM_RECORD_AMOUNT_TEXT 60      /* text: in the record's kind, "22.556391 ml" */
#define KELVORAN_ITEM_DENSITY_TEXT 61            /* text: "1.33 g/ml", empty when no density converted it */
#define KELVORAN_ITEM_CONVERTED_NOTE 62          /* text: "22.556391 ml at 1.33 g/ml", empty as above */
#define KELVORAN_ITEM_SERVING 63                 /* text: the serving or unit it took ("slice", "US cup"), empty for g, ml */
#define KELVORAN_ITEM_HOW 64                     /* text: how the amount was reached, "2 x slice of 28 g (SR24 18069 slice)" */
#define KELVORAN_ITEM_GUESSED 65                 /* number: 1 when the food's words did not all match, taken as asked */
#define KELVORAN_ITEM_CANDIDATES 66              /* ints: for not-a-food, the best matches' records, best first */
#define KELVORAN_CATEGORY_LABEL 70               /* text: as records begin with it */
#define KELVORAN_CATEGORY_FIRST 71               /* number: its first record */
#define KELVORAN_CATEGORY_LAST 72                /* number: its last record */
#define KELVORAN_CATEGORY_GRAM_PORTIONS 73       /* number: its records given per 100 g */
#define KELVORAN_CATEGORY_MILLILITRE_PORTIONS 74 /* number: per 100 ml */
#define KELVORAN_TERM_TEXT 80            /* text: a term as read (in TERMS) */
#define KELVORAN_SERVING_NAME 90                 /* text: the words that follow a count, "slice", "cup sliced" */
#define KELVORAN_SERVING_AMOUNT 91               /* number: one serving, in millionths of g, or of ml for a volume */
#define KELVORAN_SERVING_VOLUME 92               /* number: 1 when it is a volume (the record is per 100 ml) */
#define KELVORAN_SERVING_AMOUNT_TEXT 93          /* text: "118 g", "330 ml" */
#define KELVORAN_SERVING_SOURCE 94               /* text: where the figure comes from, "SR24 09040 ...", "pack: can of 330 ml" */
#define KELVORAN_SERVING_KCAL 95                 /* number: one serving's energy, rounded half up */
#define KELVORAN_SERVING_KJ 96                   /* number */

/* How a word of a ranked search was read (KELVORAN_WORD_MATCH). */
#define KELVORAN_MATCH_AS_TYPED 0   /* a record word as typed, or the beginning of one */
#define KELVORAN_MATCH_OTHER_FORM 1 /* a plural, singular or other spelling of one */
#define KELVORAN_MATCH_OTHER_NAME 2 /* another name of a food the records hold */
#define KELVORAN_MATCH_TYPO 3       /* a record word with a typo */
#define KELVORAN_MATCH_NOT_FOOD 4   /* a word about energy or servings, not needed to match */
#define KELVORAN_MATCH_UNKNOWN 5    /* none of these */

/* What keeps a meal's item, or an amount, out of a total (KELVORAN_ITEM_PROBLEM). */
#define KELVORAN_PROBLEM_NONE 0                /* nothing: it counts */
#define KELVORAN_PROBLEM_NO_AMOUNT 1           /* no amount before or after the food */
#define KELVORAN_PROBLEM_AMOUNT_OUT_OF_RANGE 2 /* an amount's shape, outside its bounds */
#define KELVORAN_PROBLEM_NO_FOOD 3             /* no food, no record at the index, or none found */
#define KELVORAN_PROBLEM_NO_DENSITY 4          /* of the other kind than the record's portion, no density known */
#define KELVORAN_PROBLEM_TOTAL_TOO_LARGE 5     /* the meal's total would pass 64 bits */
#define KELVORAN_PROBLEM_NOT_A_NUMBER 6        /* "1e308g", "0x10g", "NaN g": a number in a form not read */
#define KELVORAN_PROBLEM_AMBIGUOUS_NUMBER 7    /* "1,500 g": 1500 g or 1.5 g */
#define KELVORAN_PROBLEM_UNIT_ALONE 8          /* a unit with no count before it */
#define KELVORAN_PROBLEM_TWO_AMOUNTS 9         /* two amounts in one item: "200g 300g apple" */
#define KELVORAN_PROBLEM_NO_SERVING 10         /* a serving, volume or count the record has no figure for */
#define KELVORAN_PROBLEM_NOT_A_FOOD 11         /* the food's words did not all match one record: a typo, an unknown word */

/* The parts of a record as KelvoranRecordFields and KelvoranSplitRecord write them, in this order:
 * offsets and lengths in UTF-16 units of the record as FoodPicker answers it. */
#define KELVORAN_RECORD_CATEGORY_LENGTH 0 /* the category begins the record */
#define KELVORAN_RECORD_NAME_BEGIN 1
#define KELVORAN_RECORD_NAME_LENGTH 2
#define KELVORAN_RECORD_PORTION_BEGIN 3
#define KELVORAN_RECORD_PORTION_LENGTH 4
#define KELVORAN_RECORD_KCAL 5
#define KELVORAN_RECORD_KJ 6
#define KELVORAN_RECORD_PARTS 7

typedef struct KelvoranAnswer KelvoranAnswer;

/* KELVORAN_SEARCH_VERSION of the library loaded. */
KELVORAN_API int32_t KelvoranVersion(void);

/* The number of records: indices run from 0 to this minus 1. */
KELVORAN_API int32_t KelvoranFoodCount(void);

/* Checks a text as every function does: 0 when it is taken, else KELVORAN_ERROR_TEXT with the
 * message written to message (the buffer rule; it may be null with capacity 0) and the unit
 * offset of the first refused unit in *position (which may be null); KELVORAN_ERROR_ARGUMENT for a
 * null text or a length below -1. */
KELVORAN_API int32_t KelvoranCheckText(const KelvoranWideChar* text, int32_t length, KelvoranWideChar* message,
                                       int32_t capacity, int32_t* position);

/* The parts of record index (KELVORAN_RECORD_), written to parts by the buffer rule: answers
 * KELVORAN_RECORD_PARTS, or KELVORAN_ERROR_RANGE for an index with no record. */
KELVORAN_API int32_t KelvoranRecordFields(int32_t index, int32_t* parts, int32_t capacity);

/* The same for any text of a record's shape; KELVORAN_ERROR_NOT_RECORD for another text. */
KELVORAN_API int32_t KelvoranSplitRecord(const KelvoranWideChar* record, int32_t length, int32_t* parts,
                                         int32_t capacity);

/* The categories, in an answer of KELVORAN_LIST_CATEGORIES. Answers 0. */
KELVORAN_API int32_t KelvoranCategories(KelvoranAnswer** answer);

/* The ranked search (host/ranked_search.h) of what a person typed, in field (KELVORAN_FIELD_),
 * over the records at or after from (a negative one counts as 0): rows start to start + limit - 1
 * of the answer, best first (a negative limit: every row from start). The answer holds ROWS with
 * their spans, WORDS, UNKNOWN_WORDS, CORRECTIONS and the SUMMARY's total (with KELVORAN_COUNT_TOTAL in flags).
 * An empty text, or one of no words, answers every record containing it in index order. Answers
 * the rows held. Costs one search, whose work grows with start + limit when the total is not
 * counted. */
KELVORAN_API int32_t KelvoranSearch(const KelvoranWideChar* text, int32_t length, int32_t field, int32_t from,
                                    int32_t start, int32_t limit, int32_t flags, KelvoranAnswer** answer);

/* The forgiving search (host/forgiving_search.h): every record whose field contains the whole text,
 * letter case, accents and the kind of apostrophe aside, in index order; rows, limits and flags as
 * for KelvoranSearch (the total is always counted), each row's spans the text's stretch. */
KELVORAN_API int32_t KelvoranSearchContaining(const KelvoranWideChar* text, int32_t length, int32_t field, int32_t from,
                                              int32_t start, int32_t limit, int32_t flags, KelvoranAnswer** answer);

/* The forgiving search for terms that must all be present, the query read by policy
 * (KELVORAN_TERMS_): rows as for KelvoranSearchContaining, each row's spans one per term. */
KELVORAN_API int32_t KelvoranSearchTerms(const KelvoranWideChar* query, int32_t length, int32_t policy, int32_t field,
                                         int32_t from, int32_t start, int32_t limit, int32_t flags,
                                         KelvoranAnswer** answer);

/* The terms of query as KelvoranSearchTerms reads them under policy, in an answer of
 * KELVORAN_LIST_TERMS: for a door that hands them to another search (the library's
 * FoodPickerFilter takes ";"-closed terms). KELVORAN_ERROR_UNCLOSED_TERM for a tail under
 * KELVORAN_TERMS_CLOSED, KELVORAN_ERROR_FIELD for an unknown policy. Answers the terms held. */
KELVORAN_API int32_t KelvoranReadTerms(const KelvoranWideChar* query, int32_t length, int32_t policy,
                                       KelvoranAnswer** answer);

/* An amount of food ("30g", "1.5 kg", "330 ml", "2 slices") for record index, as `kelvoran get INDEX
 * --amount` reads it (host/meal.h AmountOfRecord): an answer whose one ITEM holds the amount, the same
 * in the kind of the record's portion (the record's serving, or at its density where it is of the
 * other kind), its energy and texts. Index -1 reads the amount alone, as --amount does before a record
 * is known (no energy; no size for a serving, whose size is the food's). Answers the item's
 * KELVORAN_PROBLEM_ code. */
KELVORAN_API int32_t KelvoranAmountFor(int32_t index, const KelvoranWideChar* amount, int32_t length,
                                       KelvoranAnswer** answer);

/* A new meal, empty: an answer whose ITEMS grow with KelvoranMealAdd and whose SUMMARY is the total. */
KELVORAN_API int32_t KelvoranMealNew(KelvoranAnswer** meal);

/* The same, read by flags (KELVORAN_MEAL_); KELVORAN_ERROR_FIELD for an unknown flag. */
KELVORAN_API int32_t KelvoranMealStart(int32_t flags, KelvoranAnswer** meal);

/* The servings of record index (food_data/servings.tsv: a slice, a cup, a can ...), in an answer of
 * KELVORAN_LIST_SERVINGS. Answers their number (0 for a record without any), KELVORAN_ERROR_RANGE
 * for an index with no record. */
KELVORAN_API int32_t KelvoranServings(int32_t index, KelvoranAnswer** answer);

/* A library built without its servings (the WebAssembly module, to keep a page's first visit small)
 * reads them from table, the text of kelvoran_servings.tsv that comes with it; until then no record has
 * servings and meals take units of fixed size only. A library built with them does not read table.
 * A null table with length 0 reads nothing. Answers the number of records with servings, or
 * KELVORAN_ERROR_NOT_SERVINGS for a text that is no such table (the servings before it stay). */
KELVORAN_API int32_t KelvoranServingsLoad(const KelvoranWideChar* table, int32_t length);

/* Reads an item and counts it in meal. With amount_units below 0, text is the item as typed
 * ("150g apple pie", "apple pie 150g", "2l 1043"); else its first amount_units units are the amount
 * and the rest the food (an index or a text). A food given as text takes the ranked search's first
 * answer; under KELVORAN_MEAL_LINES a text given whole may hold several items. Answers the
 * KELVORAN_PROBLEM_ code of the first item not summed, or 0. */
KELVORAN_API int32_t KelvoranMealAdd(KelvoranAnswer* meal, const KelvoranWideChar* text, int32_t length,
                                     int32_t amount_units);

/* The items in list of answer (0 for a list it does not have). */
KELVORAN_API int32_t KelvoranAnswerCount(const KelvoranAnswer* answer, int32_t list);

/* A number field of item in list, written to *value. Answers 0. */
KELVORAN_API int32_t KelvoranAnswerNumber(const KelvoranAnswer* answer, int32_t list, int32_t item, int32_t field,
                                          int64_t* value);

/* A text field, written to out by the buffer rule. */
KELVORAN_API int32_t KelvoranAnswerText(const KelvoranAnswer* answer, int32_t list, int32_t item, int32_t field,
                                        KelvoranWideChar* out, int32_t capacity);

/* A field of 32-bit numbers (the spans), written to out by the buffer rule. */
KELVORAN_API int32_t KelvoranAnswerInts(const KelvoranAnswer* answer, int32_t list, int32_t item, int32_t field,
                                        int32_t* out, int32_t capacity);

/* Every item of list, one after the other, each as the fields given in order: a number field as
 * one 32-bit number (KELVORAN_ERROR_RANGE when one does not fit), a field of numbers as its count
 * then its numbers, a text as its length in UTF-16 units then its units, one a number. Written to
 * out by the buffer rule: one call reads a whole list. */
KELVORAN_API int32_t KelvoranAnswerPack(const KelvoranAnswer* answer, int32_t list, const int32_t* fields,
                                        int32_t field_count, int32_t* out, int32_t capacity);

/* Ends an answer; null is allowed. */
KELVORAN_API void KelvoranAnswerFree(KelvoranAnswer* answer);

/* bytes of memory for texts and buffers in the library's own memory (a WebAssembly module's host
 * has no other); null when there is none. End it with KelvoranBufferFree (null allowed). */
KELVORAN_API void* KelvoranBufferNew(int32_t bytes);
KELVORAN_API void KelvoranBufferFree(void* buffer);

#ifdef __cplusplus
}
#endif

#endif
