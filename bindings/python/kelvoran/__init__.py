"""Kelvoran: a table of 2225 foods with their energy per 100 g or 100 ml.

The foods live in the Kelvoran library, libkelvoran.so.1, which this module
calls through ctypes. Every lookup answers with Record objects:

    >>> import kelvoran
    >>> kelvoran.get(1043)
    Record(index=1043, category='(Fruit)Juices', food='Apple Juice', portion='100ml', kcal=46, kj=193)
    >>> kelvoran.find("pineapple").food
    'Canned Crushed Pineapple'
    >>> [record.index for record in kelvoran.filter_all(["apple", "pie"])]
    [276, 826, 827, 828, 862, 2054]
    >>> kelvoran.find("zzz") is None
    True

get(index)
    The record at index 0 to 2224.
find(text, start=0)
    The first record at or after start that contains text anywhere (category,
    food, portion or figures), letter case ignored; None if there is none.
filter(terms, start=0)
    The first record at or after start that contains every one of the terms.
    It is left out of `from kelvoran import *`, which would otherwise hide
    the builtin filter: call it as kelvoran.filter.
find_all(text, start=0), filter_all(terms, start=0)
    Every match in index order, as an iterator.
categories()
    The 44 food categories in table order.

Matching follows the library: texts are compared in Windows-1252, the
records' own code page, so a character it lacks matches nothing; letter case
is ignored for a-z and for accented letters ("RÖSTI" finds "Rösti"); the
apostrophe in the records is "’", not "'".

Any number of threads may call these functions at once: the library keeps
each thread's answers apart, and each answer is copied as soon as it comes.

The library is found by the system's loader (the ld.so cache, LD_LIBRARY_PATH);
the environment variable KELVORAN_LIBRARY, read at import, names a file to load
instead.

From a shell, python3 -m kelvoran looks records up as the kelvoran command does
(python3 -m kelvoran --help).
"""

import codecs
import ctypes
import mmap
import operator
import os
import re
import sys
from typing import Callable, Iterable, Iterator, NamedTuple, Optional

from ._catalogue import CATEGORIES as _CATEGORY_ROWS, VERSION as _VERSION

# filter is public but left out: a star import would hide the builtin filter.
__all__ = [
    "FOOD_COUNT",
    "Category",
    "Record",
    "categories",
    "filter_all",
    "find",
    "find_all",
    "get",
]

__version__ = _VERSION


class Record(NamedTuple):
    """One food: its index in the table and the five fields of its record.

    index     position in the table, 0 to 2224; get(index) gives the record again
    category  the category label, e.g. "Oatmeal,Muesli&Cereals" (two labels hold a comma)
    food      the food's name, e.g. "Pâté (720), Pate" (one name holds a comma)
    portion   "100g" or "100ml"
    kcal      kilocalories per portion
    kj        kilojoules per portion

    str(record) gives the record as the library holds it, e.g.
    "CannedFruit,Applesauce,100g,62 cal,260 kJ".
    """

    index: int
    category: str
    food: str
    portion: str
    kcal: int
    kj: int

    def __str__(self) -> str:
        return f"{self.category},{self.food},{self.portion},{self.kcal} cal,{self.kj} kJ"


class Category(NamedTuple):
    """A food category: one contiguous run of indices, first to last.

    label                as records begin with it, e.g. "Pastries,Breads&Rolls"
    first, last          its first and last index
    gram_portions        how many of its records give energy per 100 g
    millilitre_portions  how many give it per 100 ml
    """

    label: str
    first: int
    last: int
    gram_portions: int
    millilitre_portions: int

    @property
    def count(self) -> int:
        """The number of records in the category."""
        return self.last - self.first + 1


_CATEGORIES = tuple(Category(*row) for row in _CATEGORY_ROWS)

# The number of records: indices run from 0 to FOOD_COUNT - 1.
FOOD_COUNT = _CATEGORIES[-1].last + 1

# Each record's category label, by index, and the label with the comma that ends it in the record.
_LABEL_AT = tuple(category.label for category in _CATEGORIES for _ in range(category.count))
_PREFIX_AT = tuple(label + "," for label in _LABEL_AT)

# Texts in and out are UTF-16 in 16-bit units (char16_t): not ctypes' c_wchar, which is 32 bits on Linux.
_Unit = ctypes.c_uint16
_UTF16 = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
# The codec's own function: str.decode would look the codec up by name on every call.
_decode_utf16 = codecs.utf_16_le_decode if sys.byteorder == "little" else codecs.utf_16_be_decode
_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1
_OUT_OF_RANGE = "Out of range"
_NOT_FOUND = "NOT FOUND!"
# A record's last three fields, after the food name: portion, kilocalories, kilojoules. The food name
# may hold commas, so the fields are found from the end, at most _TAIL_LENGTH characters before it.
_FIGURE = r"(0|[1-9][0-9]{0,3})"
_TAIL = re.compile(r",(100g|100ml)," + _FIGURE + " cal," + _FIGURE + r" kJ\Z")
_TAIL_LENGTH = len(",100ml,9999 cal,9999 kJ")

# An answer is read in runs of _READ_BYTES that never cross the end of the memory page they start in:
# every byte of a page that the answer reaches can be read. One run holds any answer of this table;
# a longer run would cost more to decode, a longer answer takes more runs.
_PAGE_BYTES = mmap.PAGESIZE
_READ_BYTES = 160
_Run = ctypes.c_char * _READ_BYTES


def _load_library() -> ctypes.CDLL:
    name = os.environ.get("KELVORAN_LIBRARY") or "libkelvoran.so.1"
    try:
        library = ctypes.CDLL(name)
    except OSError as error:
        raise ImportError(f"kelvoran: cannot load the library {name}: {error}") from error
    library.FoodPicker.argtypes = [ctypes.c_int32]
    for search in (library.FoodPickerText, library.FoodPickerFilter):
        search.argtypes = [ctypes.POINTER(_Unit), ctypes.c_int32]
    for export in (library.FoodPicker, library.FoodPickerText, library.FoodPickerFilter):
        export.restype = ctypes.c_void_p  # the library's own storage, read at once by _answer
    return library


_library = _load_library()


def _wide(text: str, what: str) -> ctypes.Array:
    """text as a NUL-terminated UTF-16 array for the library."""
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    if "\0" in text:
        raise ValueError(f"{what} contains a NUL character, where the library's texts end")
    data = text.encode(_UTF16, "surrogatepass") + b"\0\0"  # a lone surrogate goes as it is
    return (_Unit * (len(data) // 2)).from_buffer_copy(data)


def _answer(address: Optional[int]) -> str:
    """Copies an answer out of the library, before this thread's next call can replace it."""
    if not address:
        raise RuntimeError("kelvoran: the library gave no answer")
    if _PAGE_BYTES - address % _PAGE_BYTES >= _READ_BYTES:
        # Decoded past the answer's NUL unit, then cut there: cheaper than finding its length first.
        text, nul, _ = _decode_utf16(_Run.from_address(address).raw, "surrogatepass", True)[0].partition("\0")
        if nul:
            return text
    return _long_answer(address)


def _long_answer(address: int) -> str:
    """An answer that does not end in the first run: read run by run, each up to the end of its page."""
    data = b""
    while True:
        end = address + len(data)
        data += ctypes.string_at(end, min(_READ_BYTES, _PAGE_BYTES - end % _PAGE_BYTES))
        nul = data.find(b"\0\0")
        while nul > 0 and nul % 2:  # the NUL unit is two zero bytes at an even offset
            nul = data.find(b"\0\0", nul + 1)
        if nul >= 0:
            return _decode_utf16(data[:nul], "surrogatepass", True)[0]


def _split(index: int, record: str) -> Record:
    """The catalogue label at index that begins the record, the last three fields, and the food name between."""
    if 0 <= index < FOOD_COUNT and record.startswith(_PREFIX_AT[index]):
        food_start = len(_PREFIX_AT[index])
        tail = _TAIL.search(record, max(food_start, len(record) - _TAIL_LENGTH))
        if tail and tail.start() > food_start:
            portion, kcal, kj = tail.groups()
            return _new_record(Record, (index, _LABEL_AT[index], record[food_start:tail.start()],
                                        portion, int(kcal), int(kj)))
    raise RuntimeError(f"kelvoran: cannot split record {index}: {record!r}")


_new_record = tuple.__new__  # as Record._make does, without counting the fields again


def _start(start: int) -> int:
    # ctypes would wrap a start beyond 32 bits silently; the library counts a negative start as 0.
    return min(max(operator.index(start), _INT32_MIN), _INT32_MAX)


def _query(terms: Iterable[str]) -> str:
    """The library's query: every term closed by ";"."""
    if isinstance(terms, (str, bytes)):
        raise TypeError("terms must be a list of str, not a single " + type(terms).__name__)
    try:
        terms = list(terms)
    except TypeError:
        raise TypeError(f"terms must be a list of str, not {type(terms).__name__}") from None
    for term in terms:
        if not isinstance(term, str):
            raise TypeError(f"each term must be a str, not {type(term).__name__}")
        if ";" in term:
            raise ValueError(f"a term cannot contain ';': {term!r}")
    return "".join(term + ";" for term in terms)


def _search(export: Callable, text: ctypes.Array, start: int) -> Optional[Record]:
    answer = _answer(export(text, start))
    if answer == _NOT_FOUND:
        return None
    index, dash, record = answer.partition("-")
    if not dash or not index.isdigit():
        raise RuntimeError(f"kelvoran: unexpected answer {answer!r}")
    return _split(int(index), record)


def _listing(export: Callable, text: ctypes.Array, start: int) -> Iterator[Record]:
    # Each search resumes one past the record found before.
    while (record := _search(export, text, start)) is not None:
        yield record
        start = record.index + 1


def get(index: int) -> Record:
    """The record at index, 0 to FOOD_COUNT - 1 (2224).

    Raises IndexError for any other index (negative ones too: they do not count
    from the end) and TypeError for one that is not an integer.
    """
    index = operator.index(index)
    if _INT32_MIN <= index <= _INT32_MAX:
        answer = _answer(_library.FoodPicker(index))
        if answer != _OUT_OF_RANGE:
            return _split(index, answer)
    raise IndexError(f"food index {index} is out of range (0 to {FOOD_COUNT - 1})")


def find(text: str, start: int = 0) -> Optional[Record]:
    """The first record at or after index start that contains text, or None.

    Letter case is ignored; text may occur anywhere in the record, e.g. "53 cal"
    or "Fruit,Canned".  A negative start counts as 0.  Raises TypeError if text
    is not a str and ValueError if it holds a NUL character.
    """
    return _search(_library.FoodPickerText, _wide(text, "text"), _start(start))


def filter(terms: Iterable[str], start: int = 0) -> Optional[Record]:
    """The first record at or after index start that contains every term, or None.

    terms is a list (or any iterable) of str, each matched as find matches a
    text: filter(["juice", "apple"]).  No terms match every record; an empty
    term matches everywhere.  Raises ValueError for a term that contains ";"
    (the library's separator) or NUL, and TypeError for a term that is not a str
    or for a single str in place of the list.
    """
    return _search(_library.FoodPickerFilter, _wide(_query(terms), "terms"), _start(start))


def find_all(text: str, start: int = 0) -> Iterator[Record]:
    """Every record at or after index start that contains text, in index order.

    Arguments are checked at once, as for find, before the first record is asked for.
    """
    return _listing(_library.FoodPickerText, _wide(text, "text"), _start(start))


def filter_all(terms: Iterable[str], start: int = 0) -> Iterator[Record]:
    """Every record at or after index start that contains every term, in index order.

    Arguments are checked at once, as for filter, before the first record is asked for.
    """
    return _listing(_library.FoodPickerFilter, _wide(_query(terms), "terms"), _start(start))


def categories() -> list[Category]:
    """The 44 food categories in table order, each with its first and last index."""
    return list(_CATEGORIES)
