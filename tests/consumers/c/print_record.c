/* A C host of the installed library: prints the record at each index given, as UTF-8, one a line. */
#include <stdio.h>
#include <stdlib.h>

#include "lookup/food_picker.h"

/* Writes one UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD. */
static void put_utf8(const KelvoranWideChar* text) {
    for (; *text != 0; ++text) {
        unsigned long c = *text;
        if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            putchar((int)c);
        } else if (c < 0x800) {
            putchar((int)(0xC0 | (c >> 6)));
            putchar((int)(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            putchar((int)(0xE0 | (c >> 12)));
            putchar((int)(0x80 | ((c >> 6) & 0x3F)));
            putchar((int)(0x80 | (c & 0x3F)));
        } else {
            putchar((int)(0xF0 | (c >> 18)));
            putchar((int)(0x80 | ((c >> 12) & 0x3F)));
            putchar((int)(0x80 | ((c >> 6) & 0x3F)));
            putchar((int)(0x80 | (c & 0x3F)));
        }
    }
    putchar('\n');
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: print_record INDEX...\n", stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i) put_utf8(FoodPicker((int32_t)strtol(argv[i], NULL, 10)));
    return fflush(stdout) == 0 ? 0 : 1;
}
