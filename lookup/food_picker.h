/* Kelvoran: a compiled-in table of 2225 foods with their energy content,
 * and three lookups over it. Every answer is a NUL-terminated UTF-16 text
 * owned by the library; see README.md for how long it stays readable. */
#ifndef KELVORAN_FOOD_PICKER_H
#define KELVORAN_FOOD_PICKER_H

#include <stdint.h>

#ifdef _WIN32
typedef wchar_t KelvoranWideChar; /* 16-bit on Windows */
#  ifdef KELVORAN_BUILDING
#    define KELVORAN_API /* exported through the module-definition file */
#  else
#    define KELVORAN_API __declspec(dllimport)
#  endif
#else
#  ifdef __cplusplus
typedef char16_t KelvoranWideChar;
#  else
#    include <uchar.h>
typedef char16_t KelvoranWideChar;
#  endif
#  define KELVORAN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The record at index 0..2224, or "Out of range". */
KELVORAN_API const KelvoranWideChar* FoodPicker(int32_t index);

/* The first record at or after start that contains text, letter case
 * ignored, as "<index>-<record>"; or "NOT FOUND!". */
KELVORAN_API const KelvoranWideChar* FoodPickerText(const KelvoranWideChar* text, int32_t start);

/* The first record at or after start that contains every ";"-closed term
 * of query, as "<index>-<record>"; or "NOT FOUND!". */
KELVORAN_API const KelvoranWideChar* FoodPickerFilter(const KelvoranWideChar* query, int32_t start);

#ifdef __cplusplus
}
#endif

#endif
