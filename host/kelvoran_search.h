/* Kelvoran's host library: the ranked search, the splitting of a record into
 * its fields and a meal's energy, for hosts that reach C more easily than C++ (Python's
 * ctypes, a WebAssembly page). It reads the records through FoodPicker of
 * libkelvoran, so its answers follow the installed table.
 *
 * Texts are NUL-terminated UTF-16, as for the lookups; indices are record
 * indices as FoodPicker takes them. Every function is safe to call from any
 * number of threads at once: answers go to the caller's own buffers. The
 * records are read and indexed on the first call. */
#ifndef KELVORAN_SEARCH_H
#define KELVORAN_SEARCH_H

#include "lookup/food_picker.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where a search looks: a record's food name and category words (and then
 * the whole record for the text as it stands), its name, or its category. */
#define KELVORAN_FIELD_RECORD 0
#define KELVORAN_FIELD_NAME 1
#define KELVORAN_FIELD_CATEGORY 2

/* Ranks the records at or after from (a negative one counts as 0) for what a
 * person typed: best first, up to capacity indices written to indices. Answers
 * the number of matches in all, which may exceed capacity; -1 for a null text,
 * a null indices with a capacity above 0, or an unknown field. An empty text
 * matches every record, in index order. */
KELVORAN_API int32_t KelvoranRankedSearch(const KelvoranWideChar* text, int32_t from, int32_t field, int32_t* indices,
                                          int32_t capacity);

/* The words of text that no record holds in any form the ranked search
 * accepts, each followed by a line feed, written to out as a NUL-terminated
 * text of at most capacity units (cut short when it does not fit). Answers the
 * units the whole list needs, the terminator not counted; -1 as above. */
KELVORAN_API int32_t KelvoranUnknownWords(const KelvoranWideChar* text, int32_t field, KelvoranWideChar* out,
                                          int32_t capacity);

/* The fields of a record as FoodPicker answers it, as offsets into it:
 * fields[0] the category's length (it begins the record), fields[1] and
 * fields[2] the name's offset and length, fields[3] and fields[4] the
 * portion's, fields[5] the kilocalories and fields[6] the kilojoules.
 * Answers 1, or 0 (fields untouched) for a text that is no record. */
KELVORAN_API int32_t KelvoranSplitRecord(const KelvoranWideChar* record, int32_t fields[7]);

/* What keeps a meal's item out of the total (KelvoranMealItem.problem). */
#define KELVORAN_MEAL_SUMMED 0              /* nothing: the item counts */
#define KELVORAN_MEAL_NO_AMOUNT 1           /* no amount before or after the food */
#define KELVORAN_MEAL_AMOUNT_OUT_OF_RANGE 2 /* an amount's shape, outside the bounds */
#define KELVORAN_MEAL_NO_FOOD 3             /* no food, no record at the index, or none found */
#define KELVORAN_MEAL_NO_DENSITY \
    4 /* grams of a food per 100 ml (or millilitres of one
                                            * per 100 g) with no density known for it */

/* A meal's item as KelvoranMealRead gives it. Amounts are in millionths of a
 * gram, or of a millilitre for a volume. An energy is held exactly, as a whole
 * part and hundred-millionths (below 100000000), and rounded half up. */
typedef struct KelvoranMealItem {
    int32_t problem;                  /* a KELVORAN_MEAL_ code */
    int32_t index;                    /* the record; -1 when none was found */
    int32_t by_index;                 /* 1 when the food was given as an index, else 0 */
    int32_t volume;                   /* 1 when the amount as typed is a volume, else 0 */
    uint32_t grams_per_litre;         /* the density that converted it; 0 when none was needed */
    int32_t message_length;           /* units of the message, the terminator not counted */
    uint32_t kcal_hundred_millionths; /* kcal_whole + kcal_hundred_millionths / 1e8 is exact */
    uint32_t kj_hundred_millionths;
    uint64_t amount;        /* the amount as typed */
    uint64_t record_amount; /* the amount in the kind of the record's portion */
    uint64_t kcal_whole;
    uint64_t kj_whole;
    uint64_t kcal; /* rounded half up */
    uint64_t kj;
} KelvoranMealItem;

/* Reads one item of a meal as a person types it: an amount and a food in
 * either order ("150g apple pie", "apple pie 150g", "330 ml coca cola", "2l
 * 1043"). A food given as a number is the record at that index; a text takes
 * the ranked search's first answer. An amount of the other kind than the
 * record's portion is converted at the density the food data gives the
 * record, and is KELVORAN_MEAL_NO_DENSITY where it gives none. Fills *item and
 * writes what keeps it out of the total (empty when nothing does) to message
 * as a NUL-terminated text of at most capacity units, cut short when it does
 * not fit; message may be null when capacity is 0. Answers item->problem, or
 * -1 (item untouched) for a null text or item, or a null message with a
 * capacity above 0. */
KELVORAN_API int32_t KelvoranMealRead(const KelvoranWideChar* text, KelvoranMealItem* item, KelvoranWideChar* message,
                                      int32_t capacity);

/* A meal's total: the exact sum of the energies of the count items that were
 * summed, rounded half up once, so that items of 355.5 and 26.5 kcal (shown as
 * 356 and 27) total 382. Writes it to *kcal and *kj and answers how many items
 * were left out for a problem; -1 (nothing written) for a null argument, a
 * negative count, an item whose hundred-millionths are out of range, or a
 * total beyond 64 bits. */
KELVORAN_API int32_t KelvoranMealTotal(const KelvoranMealItem* items, int32_t count, uint64_t* kcal, uint64_t* kj);

#ifdef __cplusplus
}
#endif

#endif
