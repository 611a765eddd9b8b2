/* Kelvoran: a compiled-in table of 2225 foods with their energy content,
 * and three lookups over it. This header is the whole contract with a host.
 *
 * Records. Index 0 to 2224 (the count is fixed for this version of the
 * table), each one line of five comma-joined fields:
 *     category,food name,portion,kilocalories cal,kilojoules kJ
 * e.g. "CannedFruit,Applesauce,100g,62 cal,260 kJ". The portion is "100g" or
 * "100ml"; kJ = (kcal * 42 + 5) / 10, rounded down. Two category labels
 * ("Oatmeal,Muesli&Cereals", "Pastries,Breads&Rolls") and one food name hold
 * a comma: split a record by its category label first, then its last three
 * fields. Records are 28 to 72 characters in Windows-1252.
 *
 * Texts. Every text in and out is a NUL-terminated UTF-16 text of
 * KelvoranWideChar: char16_t on Linux (and in WebAssembly), wchar_t (16-bit)
 * on Windows. Indices are signed 32-bit.
 *
 * Answers. Each export answers a pointer to a text the library owns; never
 * free or write it. Its forms:
 *     FoodPicker          the record, or "Out of range"
 *     FoodPickerText,     "<index>-<record>" (the index in decimal, "-", the
 *     FoodPickerFilter    record as stored), or "NOT FOUND!"
 * To list every match, call again with the index found plus one until the
 * answer is "NOT FOUND!".
 *
 * Lifetime and threads. On Linux each thread has its own answer per export:
 * any number of threads may call at once, and an answer stays readable until
 * the same thread calls the same export again (or ends). The Windows module
 * keeps one answer per export for the whole process: serialise calls to one
 * export and copy its answer before the next call of that export from any
 * thread. Copy an answer you keep.
 *
 * Matching. Texts are compared in Windows-1252, the records' own code page:
 * a character it lacks (a surrogate pair counts as one) becomes "?", which no
 * record holds. Letter case is ignored for a-z and for the Windows-1252
 * letters from 0x80 up ("RÖSTI" finds "Rösti"); "’" and "'" differ. A text
 * of any length gets the exact answer: longer than 72 bytes it is in no
 * record.
 *
 * Bad input. A null text or query answers "NOT FOUND!"; a negative start
 * counts as 0; a start past 2224 answers "NOT FOUND!". No call allocates on
 * the heap, and memory per call is bounded whatever the input. */
#ifndef KELVORAN_FOOD_PICKER_H
#define KELVORAN_FOOD_PICKER_H

#include <stdint.h>

#ifdef _WIN32
typedef wchar_t KelvoranWideChar; /* 16-bit on Windows */
#ifdef KELVORAN_BUILDING
#define KELVORAN_API /* exported through the module-definition file */
#else
#define KELVORAN_API __declspec(dllimport)
#endif
#else
#ifdef __cplusplus
typedef char16_t KelvoranWideChar;
#else
#include <uchar.h>
typedef char16_t KelvoranWideChar;
#endif
#define KELVORAN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The record at index 0..2224, or "Out of range" for any other index. */
KELVORAN_API const KelvoranWideChar* FoodPicker(int32_t index);

/* The first record at or after start that contains text, letter case
 * ignored, as "<index>-<record>"; or "NOT FOUND!". */
KELVORAN_API const KelvoranWideChar* FoodPickerText(const KelvoranWideChar* text, int32_t start);

/* The first record at or after start that contains every ";"-closed term
 * of query, as "<index>-<record>"; or "NOT FOUND!". Only text closed by ";"
 * is a term: "juice;apple;" has two, the text after the last ";" is ignored,
 * an empty term is contained in every record, and a query without ";" has
 * no terms, so it matches the record at start. Any number of terms. */
KELVORAN_API const KelvoranWideChar* FoodPickerFilter(const KelvoranWideChar* query, int32_t start);

#ifdef __cplusplus
}
#endif

#endif
