/* Kelvoran's host library: the ranked search and the splitting of a record
 * into its fields, for hosts that reach C more easily than C++ (Python's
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
KELVORAN_API int32_t KelvoranRankedSearch(const KelvoranWideChar* text, int32_t from, int32_t field,
                                          int32_t* indices, int32_t capacity);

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

#ifdef __cplusplus
}
#endif

#endif
