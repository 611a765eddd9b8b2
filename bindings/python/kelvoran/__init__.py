"""Kelvoran: a table of foods with their energy per 100 g or 100 ml.

The foods live in the Kelvoran library, libkelvoran.so.1, which this module
calls through ctypes; the ranked search, the meal and the splitting of each
record into its fields come from the host library beside it,
libkelvoran-search.so.1, which reads the records through the first. Every
lookup answers with Record objects:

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
    The record at index 0 to FOOD_COUNT - 1.
search(text, limit=None)
    The records a person typing text most likely means, best first, as the
    kelvoran command's find ranks them: words in any order, plurals, joined
    or split words and typos are forgiven. The answer is a list of records
    with the notes of the query, once: unknown_words (the words of text that
    no record holds in any form), words, corrections, contains_only and
    total (the number of matches before limit); see SearchResult.
find(text, start=0)
    The first record at or after start that contains text anywhere (category,
    food, portion or figures), letter case ignored; None if there is none.
filter(terms, start=0)
    The first record at or after start that contains every one of the terms.
    It is left out of `from kelvoran import *`, which would otherwise hide
    the builtin filter: call it as kelvoran.filter.
find_all(text, start=0), filter_all(terms, start=0)
    Every match in index order, as an iterator.
meal(items, best_match=False)
    A meal's energy: each item an amount and a food as people say them ("150g
    apple pie", "2 slices of white bread", "a can of cola", "half a cup of
    whole milk", "2l 1043"), or a line of several ("2 slices of toast and a
    glass of orange juice"), the energy of each and the total, which is the
    exact sum of the items rounded once. See Meal and MealItem; the grammar
    is the kelvoran command's (docs/amounts.md).
servings(index)
    The household servings of the record at index (a slice, a cup, a can),
    each with its weight or volume and where the figure comes from.
amount_for(index, amount)
    An amount ("30g", "1 cup", "2 slices") of the record at index as a MealItem,
    as kelvoran get INDEX --amount AMOUNT reads it.
categories()
    The food categories in table order.

Matching follows the library: texts are compared in Windows-1252, the
records' own code page, so a character it lacks matches nothing; letter case
is ignored for a-z and for accented letters ("RÖSTI" finds "Rösti"); the
apostrophe in the records is "’", not "'".

Any number of threads may call these functions at once: the library keeps
each thread's answers apart, and each answer is copied as soon as it comes.

The libraries are found by the system's loader (the ld.so cache,
LD_LIBRARY_PATH); the environment variables KELVORAN_LIBRARY and
KELVORAN_SEARCH_LIBRARY, read at import, name files to load instead. The
host library takes the records of whichever libkelvoran.so.1 is loaded.

From a shell, python3 -m kelvoran looks records up as the kelvoran command does
(python3 -m kelvoran --help).
"""

import codecs
import ctypes
import decimal
import mmap
import operator
import os
import struct
import sys
from typing import Callable, Dict, Iterable, Iterator, List, NamedTuple, Optional, Tuple

from . import _interface
# The edition of the food list (food_data/editions.tsv): within one edition an index keeps its record;
# food_data/changed_records.tsv lists the indices each new edition changed.
from ._version import FOOD_EDITION
from ._version import VERSION as _VERSION

# filter is public but left out: a star import would hide the builtin filter.
__all__ = [
    "FOOD_COUNT",
    "FOOD_EDITION",
    "Category",
    "Record",
    "amount_for",
    "categories",
    "Meal",
    "MealItem",
    "SearchResult",
    "SearchWord",
    "Serving",
    "filter_all",
    "find",
    "find_all",
    "get",
    "meal",
    "search",
    "servings",
]

__version__ = _VERSION


class Record(NamedTuple):
    """One food: its index in the table and the five fields of its record.

    index     position in the table, 0 to FOOD_COUNT - 1; get(index) gives the record again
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


# Texts in and out are UTF-16 in 16-bit units (char16_t): not ctypes' c_wchar, which is 32 bits on Linux.
_Unit = ctypes.c_uint16
_UTF16 = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
# The codec's own function: str.decode would look the codec up by name on every call.
_decode_utf16 = codecs.utf_16_le_decode if sys.byteorder == "little" else codecs.utf_16_be_decode
_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1
_OUT_OF_RANGE = "Out of range"
_NOT_FOUND = "NOT FOUND!"
# An answer is read in runs of _READ_BYTES that never cross the end of the memory page they start in:
# every byte of a page that the answer reaches can be read. One run holds any answer of this table;
# a longer run would cost more to decode, a longer answer takes more runs.
_PAGE_BYTES = mmap.PAGESIZE
_READ_BYTES = 160
_Run = ctypes.c_char * _READ_BYTES


def _load(variable: str, name: str) -> ctypes.CDLL:
    name = os.environ.get(variable) or name
    try:
        return ctypes.CDLL(name)
    except OSError as error:
        raise ImportError(f"kelvoran: cannot load the library {name}: {error}") from error


# The library's exports that this module calls (the tests check them against module_shell/exports.tsv).
_EXPORTS = ("FoodPicker", "FoodPickerText", "FoodPickerFilter")


def _load_library() -> ctypes.CDLL:
    library = _load("KELVORAN_LIBRARY", "libkelvoran.so.1")
    library.FoodPicker.argtypes = [ctypes.c_int32]
    for search in (library.FoodPickerText, library.FoodPickerFilter):
        search.argtypes = [ctypes.POINTER(_Unit), ctypes.c_int32]
    for name in _EXPORTS:
        getattr(library, name).restype = ctypes.c_void_p  # the library's own storage, read at once by _answer
    return library


# A record's parts as the host library splits it (KELVORAN_RECORD_ of host/kelvoran_search.h).
_Fields = ctypes.c_int32 * _interface.RECORD_PARTS
_C_TYPES = {"i32": ctypes.c_int32, "i64": ctypes.c_int64, "void": None, "text": ctypes.c_void_p,
            "units": ctypes.c_void_p, "i32s": ctypes.c_void_p, "i64s": ctypes.c_void_p,
            "const_i32s": ctypes.c_void_p, "answer": ctypes.c_void_p, "const_answer": ctypes.c_void_p,
            "answer_out": ctypes.c_void_p, "buffer": ctypes.c_void_p}


def _load_search_library() -> ctypes.CDLL:
    """The host library, its functions typed from the interface's registry (host/kelvoran_search.names)."""
    library = _load("KELVORAN_SEARCH_LIBRARY", "libkelvoran-search.so.1")
    for name, (result, parameters) in _interface.FUNCTIONS.items():
        function = getattr(library, name)
        function.restype = _C_TYPES[result]
        function.argtypes = [_C_TYPES[parameter] for parameter in parameters]
    if library.KelvoranVersion() != _interface.SEARCH_VERSION:
        raise ImportError(f"kelvoran: the host library has interface {library.KelvoranVersion()}, "
                          f"this module needs {_interface.SEARCH_VERSION}")
    return library


_library = _load_library()
_search_library = _load_search_library()


def _wide(text: str, what: str) -> ctypes.Array:
    """text as a NUL-terminated UTF-16 array for the library, held to the host library's rule for
    text first (a NUL, a lone surrogate), as every door holds what it is given."""
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    data = text.encode(_UTF16, "surrogatepass") + b"\0\0"
    units = (_Unit * (len(data) // 2)).from_buffer_copy(data)
    if "\0" in text or not text.isascii():  # ASCII without a NUL is always text: spare the call
        length = len(units) - 1
        if _search_library.KelvoranCheckText(units, length, None, 0, None) == _interface.ERROR_TEXT:
            raise _refused(_interface.ERROR_TEXT, units, length, what)
    return units


def _units(text: str, what: str) -> Tuple[ctypes.Array, int]:
    """text as UTF-16 units and their number, for the host library, which refuses what no door takes."""
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    data = text.encode(_UTF16, "surrogatepass")  # a lone surrogate goes as it is, for the library to refuse
    return (_Unit * max(len(data) // 2, 1)).from_buffer_copy(data or b"\0\0"), len(data) // 2


def _refused(code: int, units: ctypes.Array, length: int, what: str) -> Exception:
    """The exception for an error code of the host library, as host/kelvoran_search.h names them."""
    if code == _interface.ERROR_TEXT:
        message = (_Unit * 160)()
        _search_library.KelvoranCheckText(units, length, message, 160, None)
        return ValueError(f"{what} {_decode_utf16(bytes(message), 'surrogatepass', True)[0].partition(chr(0))[0]}")
    if code == _interface.ERROR_MEMORY:
        return MemoryError("kelvoran: the host library ran out of memory")
    return RuntimeError(f"kelvoran: the host library refused the call ({_interface.ERROR_NAMES.get(code, code)})")


class _Answer:
    """A KelvoranAnswer of the host library, made by a call and ended when the with block ends."""

    def __init__(self, function: Callable, *arguments, what: str = "text"):
        self._handle = ctypes.c_void_p()
        self.result = function(*arguments, ctypes.byref(self._handle))
        if self.result < 0:
            raise _refused(self.result, arguments[0], arguments[1], what) if len(arguments) >= 2 else _refused(
                self.result, None, 0, what)

    def __enter__(self) -> "_Answer":
        return self

    def __exit__(self, *_) -> None:
        _search_library.KelvoranAnswerFree(self._handle)

    @property
    def handle(self) -> ctypes.c_void_p:
        return self._handle

    def count(self, list_: int) -> int:
        return _search_library.KelvoranAnswerCount(self._handle, list_)

    def number(self, list_: int, item: int, field: int) -> int:
        value = ctypes.c_int64()
        code = _search_library.KelvoranAnswerNumber(self._handle, list_, item, field, ctypes.byref(value))
        if code < 0:
            raise _refused(code, None, 0, "field")
        return value.value

    def text(self, list_: int, item: int, field: int) -> str:
        needed = _search_library.KelvoranAnswerText(self._handle, list_, item, field, None, 0)
        if needed < 0:
            raise _refused(needed, None, 0, "field")
        out = (_Unit * (needed + 1))()
        _search_library.KelvoranAnswerText(self._handle, list_, item, field, out, needed + 1)
        return _decode_utf16(bytes(out)[:2 * needed], "surrogatepass", True)[0]

    def texts(self, list_: int, field: int) -> List[str]:
        return [self.text(list_, item, field) for item in range(self.count(list_))]

    def pack(self, list_: int, fields: Tuple[int, ...]) -> List[int]:
        """The fields of every item of list_, one after the other, in one call (or two, for a long one):
        a number as it is, a list of numbers or a text as its length and then its numbers or units."""
        wanted = _field_lists.get(fields)
        if wanted is None:
            wanted = _field_lists.setdefault(fields, (ctypes.c_int32 * len(fields))(*fields))
        out = _PackArea()
        needed = _search_library.KelvoranAnswerPack(self._handle, list_, wanted, len(fields), out, _PACK_INTS)
        if needed > _PACK_INTS:
            out = (ctypes.c_int32 * needed)()
            needed = _search_library.KelvoranAnswerPack(self._handle, list_, wanted, len(fields), out, needed)
        if needed < 0:
            raise _refused(needed, None, 0, "field")
        return out[:needed]


_PACK_INTS = 256  # room for most lists' packed numbers in the first call
_PackArea = ctypes.c_int32 * _PACK_INTS
# Each list of fields as the library reads it, made once (the library only reads it).
_field_lists: Dict[Tuple[int, ...], ctypes.Array] = {}


def _packed_text(numbers: List[int], at: int) -> Tuple[str, int]:
    """The text packed at numbers[at] (its length, then its UTF-16 units), and where the next field begins."""
    end = at + 1 + numbers[at]
    units = numbers[at + 1:end]
    if all(unit < 0xD800 for unit in units):
        return "".join(map(chr, units)), end
    return _decode_utf16(struct.pack(f"={len(units)}H", *units), "surrogatepass", True)[0], end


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


def _split_at(index: int, address: int, record: str) -> Record:
    """The Record of record, a copy of the text at address, split there by the host library.

    The offsets are in UTF-16 units and index the copy as characters: the records are in
    Windows-1252, so none holds a character beyond the Basic Multilingual Plane."""
    fields = _Fields()
    if _search_library.KelvoranSplitRecord(address, -1, fields, _interface.RECORD_PARTS) >= 0:
        category, name_at, name_length, portion_at, portion_length, kcal, kj = fields[:]
        return _new_record(Record, (index, record[:category], record[name_at:name_at + name_length],
                                    record[portion_at:portion_at + portion_length], kcal, kj))
    raise RuntimeError(f"kelvoran: cannot split record {index}: {record!r}")


def _split(index: int, record: str) -> Record:
    """record, a text as the library answers it, split into a Record as the host library splits it."""
    data = record.encode(_UTF16, "surrogatepass") + b"\0\0"
    text = (_Unit * (len(data) // 2)).from_buffer_copy(data)
    return _split_at(index, ctypes.addressof(text), record)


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
        _wide(term, "each term")  # the rule for text, said of the term and its place in it
    return "".join(term + ";" for term in terms)


def _search(export: Callable, text: ctypes.Array, start: int) -> Optional[Record]:
    address = export(text, start)
    answer = _answer(address)
    if answer == _NOT_FOUND:
        return None
    index, dash, record = answer.partition("-")
    if not dash or not index.isdigit():
        raise RuntimeError(f"kelvoran: unexpected answer {answer!r}")
    at = int(index)
    found = _records[at] if at < FOOD_COUNT else None
    if found is None:
        # Split where the library holds it: this thread has not called the library since.
        found = _split_at(at, address + 2 * (len(index) + 1), record)
        if at < FOOD_COUNT:
            _records[at] = found
    return found


def _listing(export: Callable, text: ctypes.Array, start: int) -> Iterator[Record]:
    # Each search resumes one past the record found before.
    while (record := _search(export, text, start)) is not None:
        yield record
        start = record.index + 1


def get(index: int) -> Record:
    """The record at index, 0 to FOOD_COUNT - 1.

    Raises IndexError for any other index (negative ones too: they do not count
    from the end) and TypeError for one that is not an integer.
    """
    index = operator.index(index)
    if 0 <= index < FOOD_COUNT:
        record = _records[index]
        if record is None:
            record = _records[index] = _read_record(index)  # threads that race here store equal records
        return record
    raise IndexError(f"food index {index} is out of range (0 to {FOOD_COUNT - 1})")


def _read_record(index: int) -> Record:
    """The record at index (one the library holds), read through the library and split."""
    address = _library.FoodPicker(index)
    answer = _answer(address)
    if answer == _OUT_OF_RANGE:
        raise RuntimeError(f"kelvoran: the library holds no record {index} of its {FOOD_COUNT}")
    return _split_at(index, address, answer)


def find(text: str, start: int = 0) -> Optional[Record]:
    """The first record at or after index start that contains text, or None.

    Letter case is ignored; text may occur anywhere in the record, e.g. "53 cal"
    or "Fruit,Canned".  A negative start counts as 0.  Raises TypeError if text
    is not a str and ValueError if it holds a NUL character or a lone surrogate.
    """
    return _search(_library.FoodPickerText, _wide(text, "text"), _start(start))


def filter(terms: Iterable[str], start: int = 0) -> Optional[Record]:
    """The first record at or after index start that contains every term, or None.

    terms is a list (or any iterable) of str, each matched as find matches a
    text: filter(["juice", "apple"]).  No terms match every record; an empty
    term matches everywhere.  Raises ValueError for a term that contains ";"
    (the library's separator), a NUL character or a lone surrogate, and TypeError for a term that is not a str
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


# The number of records: indices run from 0 to FOOD_COUNT - 1.
FOOD_COUNT = _search_library.KelvoranFoodCount()
# Each record as get() first read it: the table is compiled into the library and never changes.
_records: List[Optional[Record]] = [None] * FOOD_COUNT

_categories: Optional[Tuple[Category, ...]] = None


def categories() -> List[Category]:
    """The food categories in table order, each with its first and last index.

    Read from the records on the first call, so they are the loaded library's."""
    global _categories
    if _categories is None:
        with _Answer(_search_library.KelvoranCategories) as answer:
            fields = (_interface.CATEGORY_FIRST, _interface.CATEGORY_LAST, _interface.CATEGORY_GRAM_PORTIONS,
                      _interface.CATEGORY_MILLILITRE_PORTIONS)
            packed = answer.pack(_interface.LIST_CATEGORIES, fields)
            _categories = tuple(  # threads that race here compute equal tuples
                Category(answer.text(_interface.LIST_CATEGORIES, i, _interface.CATEGORY_LABEL), *packed[4 * i:4 * i + 4])
                for i in range(answer.count(_interface.LIST_CATEGORIES)))
    return list(_categories)


class SearchWord(NamedTuple):
    """A word of a search and how it was read: match is "as-typed", "other-form", "other-name",
    "typo", "not-food" or "unknown"; read_as the record word or other name it was read as, or ""."""

    typed: str
    match: str
    read_as: str


class SearchResult(list):
    """The records search() answers, best first, as a list, with what the search noticed.

    unknown_words  the words of the text that no record holds in any form (a tuple of str);
                   the answer holds the records with the most of the other words
    total          how many records match in all, which may exceed the records listed
                   (None when search() was asked not to count it)
    words          each word of the text as a SearchWord, in the order typed
    corrections    what to tell of them, as (typed, read_as) pairs: each typo, the words of
                   one other name together ("double cream", "heavy cream"), as kelvoran find says
    contains_only  for each record listed, True where it answers only because it contains the
                   text (kelvoran find's match "contains"), False where its words matched
    some_words_only  True where the best records hold only some of the text's food words: no
                   record holds them all ("grilled cheese" answers the cheeses)
    """

    unknown_words: Tuple[str, ...]
    total: Optional[int]
    words: Tuple[SearchWord, ...]
    corrections: Tuple[Tuple[str, str], ...]
    contains_only: Tuple[bool, ...]
    some_words_only: bool


def _limit(limit: Optional[int]) -> int:
    if limit is None:
        return FOOD_COUNT  # a search answers each record at most once
    limit = operator.index(limit)
    if limit < 0:
        raise ValueError(f"limit must be 0 or more, not {limit}")
    return min(limit, FOOD_COUNT)


def search(text: str, limit: Optional[int] = None, *, count_total: bool = True) -> SearchResult:
    """The records that text most likely means, best first, at most limit of them.

    As the kelvoran command's find ranks them: every word of text matched in a
    record's food name or category, in any order, singular or plural, joined or
    split, with a typo or two in longer words; more words matched, fewer typos,
    the name over the category and exact words over prefixes rank higher; then
    every other record that contains text anywhere, letter case ignored. An
    empty text answers every record in index order. The answer's unknown_words
    names the words no record holds; its total counts every match, or is None
    with count_total=False, which lets the search stop once the first limit
    records are certain.

    Raises TypeError if text is not a str or limit not an integer, ValueError if
    text holds a NUL character or a lone surrogate or limit is negative.
    """
    units, length = _units(text, "text")
    capacity = _limit(limit)
    if not isinstance(count_total, bool):
        raise TypeError(f"count_total must be a bool, not {type(count_total).__name__}")
    with _Answer(_search_library.KelvoranSearch, units, length, _interface.FIELD_RECORD, 0, 0, capacity,
                 _interface.COUNT_TOTAL if count_total else 0) as answer:
        packed = answer.pack(_interface.LIST_ROWS, _ROW_FIELDS)
        result = SearchResult(map(get, packed[0::2]))
        result.contains_only = tuple(bool(flag) for flag in packed[1::2])
        total, some_words = answer.pack(_interface.LIST_SUMMARY, _SUMMARY_FIELDS)
        result.total = total if total >= 0 else None
        result.some_words_only = some_words == 1
        numbers, at, unknown_words = answer.pack(_interface.LIST_UNKNOWN_WORDS, _TYPED_FIELDS), 0, []
        while at < len(numbers):
            typed, at = _packed_text(numbers, at)
            unknown_words.append(typed)
        result.unknown_words = tuple(unknown_words)
        numbers, at, words = answer.pack(_interface.LIST_WORDS, _WORD_FIELDS), 0, []
        while at < len(numbers):
            typed, at = _packed_text(numbers, at)
            read_as, end = _packed_text(numbers, at + 1)
            words.append(SearchWord(typed, _interface.MATCH_NAMES[numbers[at]], read_as))
            at = end
        result.words = tuple(words)
        numbers, at, corrections = answer.pack(_interface.LIST_CORRECTIONS, _CORRECTION_FIELDS), 0, []
        while at < len(numbers):
            typed, at = _packed_text(numbers, at)
            read_as, at = _packed_text(numbers, at)
            corrections.append((typed, read_as))
        result.corrections = tuple(corrections)
    return result


# What search() reads of each list, each list in one call.
_ROW_FIELDS = (_interface.ROW_INDEX, _interface.ROW_CONTAINS_ONLY)
_SUMMARY_FIELDS = (_interface.SUMMARY_TOTAL, _interface.SUMMARY_SOME_WORDS)
_TYPED_FIELDS = (_interface.WORD_TYPED,)
_WORD_FIELDS = (_interface.WORD_TYPED, _interface.WORD_MATCH, _interface.WORD_READ_AS)
_CORRECTION_FIELDS = (_interface.WORD_TYPED, _interface.WORD_READ_AS)


class MealItem(NamedTuple):
    """One item of a meal: what was typed, the record it took, its energy, or why it is not summed.

    text         the item as given, e.g. "150g apple pie"
    record       the Record the food named (by index or as the ranked search's first answer);
                 None when none was found
    problem      None when the item is summed, else its name: "no-amount", "amount-out-of-range",
                 "no-food", "no-density", "not-a-number", "ambiguous-number", "unit-alone",
                 "two-amounts", "no-serving" or "not-a-food" (a food whose words did not all
                 match: an unknown word or a typo)
    message      what keeps the item out of the total, naming what was typed (and for not-a-food
                 the best candidates); "" when summed
    amount       the amount as typed, a Decimal in unit; None when no amount was read
    unit         "g" or "ml", the amount's unit; None with amount
    converted    the amount in the unit of the record's portion when a density converted it
                 (in millilitres for grams, or the reverse), else None
    density      the density that converted it, in g/ml, else None
    note         the conversion as kelvoran sum writes it ("22.556391 ml at 1.33 g/ml"), else ""
    kcal, kj     the energy, rounded half up (0 when not summed)
    kcal_exact, kj_exact  the energy exactly, as Decimals
    serving      the food's serving or the unit the amount took ("slice", "US cup"); "" for g or ml
    how          how the amount was reached, e.g. "2 x slice of 28 g (SR24 18069 slice)"
    guessed      True when the food's words did not all match and best_match took the best answer
    candidates   for not-a-food, the best matching Records, best first
    """

    text: str
    record: Optional[Record]
    problem: Optional[str]
    message: str
    amount: Optional[decimal.Decimal]
    unit: Optional[str]
    converted: Optional[decimal.Decimal]
    density: Optional[decimal.Decimal]
    kcal: int
    kj: int
    kcal_exact: decimal.Decimal
    kj_exact: decimal.Decimal
    note: str = ""
    serving: str = ""
    how: str = ""
    guessed: bool = False
    candidates: Tuple[Record, ...] = ()


class Meal(NamedTuple):
    """A meal's items and its total.

    items     a MealItem for each item, in the order given
    kcal, kj  the total: the exact sum of the summed items' energies, rounded half up once,
              so items of 355.5 and 26.5 kcal (shown as 356 and 27) total 382
    missing   how many items were not summed (see each item's problem)
    """

    items: List[MealItem]
    kcal: int
    kj: int
    missing: int

    @property
    def complete(self) -> bool:
        """Every item was summed."""
        return self.missing == 0


def _decimal(whole: int, fraction: int, digits: int) -> decimal.Decimal:
    """whole + fraction / 10**digits, exactly, without trailing zeros: 355.5, 150, 22.556391."""
    return decimal.Decimal(f"{whole}.{fraction:0{digits}d}".rstrip("0").rstrip("."))


def _micro(micro_units: int) -> decimal.Decimal:
    return _decimal(micro_units // 1_000_000, micro_units % 1_000_000, 6)


_ITEM_NUMBERS = (_interface.ITEM_PROBLEM, _interface.ITEM_INDEX, _interface.ITEM_GRAMS_PER_LITRE,
                 _interface.ITEM_KCAL, _interface.ITEM_KJ)


def _meal_item(text: str, answer: _Answer, item: int) -> MealItem:
    problem, index, grams_per_litre, kcal, kj = (answer.number(_interface.LIST_ITEMS, item, field)
                                                 for field in _ITEM_NUMBERS)
    micro = answer.number(_interface.LIST_ITEMS, item, _interface.ITEM_AMOUNT)
    volume = answer.number(_interface.LIST_ITEMS, item, _interface.ITEM_VOLUME)
    exact = [answer.number(_interface.LIST_ITEMS, item, field) for field in (
        _interface.ITEM_KCAL_WHOLE, _interface.ITEM_KCAL_HUNDRED_MILLIONTHS,
        _interface.ITEM_KJ_WHOLE, _interface.ITEM_KJ_HUNDRED_MILLIONTHS)]
    converted = grams_per_litre > 0
    candidates = (ctypes.c_int32 * 16)()
    found = _search_library.KelvoranAnswerInts(answer.handle, _interface.LIST_ITEMS, item,
                                               _interface.ITEM_CANDIDATES, candidates, 16)
    return MealItem(
        text=text,
        record=get(index) if index >= 0 else None,
        problem=_interface.PROBLEM_NAMES[problem] if problem else None,
        message=answer.text(_interface.LIST_ITEMS, item, _interface.ITEM_MESSAGE),
        amount=_micro(micro) if micro > 0 else None,
        unit=("ml" if volume else "g") if micro > 0 else None,
        converted=_micro(answer.number(_interface.LIST_ITEMS, item, _interface.ITEM_RECORD_AMOUNT))
        if converted else None,
        density=_decimal(grams_per_litre // 1000, grams_per_litre % 1000, 3) if converted else None,
        kcal=kcal, kj=kj,
        kcal_exact=_decimal(exact[0], exact[1], 8),
        kj_exact=_decimal(exact[2], exact[3], 8),
        note=answer.text(_interface.LIST_ITEMS, item, _interface.ITEM_CONVERTED_NOTE),
        serving=answer.text(_interface.LIST_ITEMS, item, _interface.ITEM_SERVING),
        how=answer.text(_interface.LIST_ITEMS, item, _interface.ITEM_HOW),
        guessed=answer.number(_interface.LIST_ITEMS, item, _interface.ITEM_GUESSED) == 1,
        candidates=tuple(get(index) for index in candidates[:min(found, 16)]))


class Serving(NamedTuple):
    """One household serving of a record (food_data/servings.tsv).

    serving  the words that follow a count: "slice", "medium", "cup sliced", "can"
    amount   one serving, a Decimal in unit
    unit     "g", or "ml" for a record given per 100 ml
    text     the amount as the command shows it: "118 g", "330 ml"
    source   where the figure comes from: "SR24 09040 ..." (USDA SR24's household
             measure) or "pack: ..." (the pack size assumed)
    kcal, kj one serving's energy, rounded half up
    """

    serving: str
    amount: decimal.Decimal
    unit: str
    text: str
    source: str
    kcal: int
    kj: int


def servings(index: int) -> List[Serving]:
    """The servings of the record at index, as `kelvoran get INDEX --servings` lists them; [] for
    a record without any. Raises IndexError outside 0 to FOOD_COUNT - 1, TypeError for a non-int."""
    if not isinstance(index, int) or isinstance(index, bool):
        raise TypeError(f"index must be an int, not {type(index).__name__}")
    if not 0 <= index < FOOD_COUNT:
        raise IndexError(f"kelvoran: no record at index {index} (0 to {FOOD_COUNT - 1})")
    with _Answer(_search_library.KelvoranServings, index) as answer:
        listed = _interface.LIST_SERVINGS
        return [Serving(
            serving=answer.text(listed, i, _interface.SERVING_NAME),
            amount=_micro(answer.number(listed, i, _interface.SERVING_AMOUNT)),
            unit="ml" if answer.number(listed, i, _interface.SERVING_VOLUME) else "g",
            text=answer.text(listed, i, _interface.SERVING_AMOUNT_TEXT),
            source=answer.text(listed, i, _interface.SERVING_SOURCE),
            kcal=answer.number(listed, i, _interface.SERVING_KCAL),
            kj=answer.number(listed, i, _interface.SERVING_KJ)) for i in range(answer.count(listed))]


def meal(items: Iterable[str], best_match: bool = False) -> Meal:
    """The energy of each item of a meal and the total.

    items is a list (or any iterable) of str, each an amount and a food as the
    kelvoran command's sum takes them (docs/amounts.md): "150g apple pie", "apple
    pie 150g", "2 slices of white bread", "a can of cola", "1 medium banana",
    "8 oz steak", "half a cup of whole milk", "2l 1043"; a str may hold several
    items joined by commas, "and" or "with" ("2 slices of toast and a glass of
    orange juice"), each an item of the meal (its MealItem.text is the whole str).
    A serving is the food's own (see servings()); a cup of a food weighed per
    100 g is its own measured cup, never a guessed density. A food given as a
    number is the record at that index; a text takes search()'s first answer
    only where that record holds every word of it: an unknown word, a typo
    or words no one record holds together ("grilled cheese") is not
    summed (problem "not-a-food", with candidates), unless best_match is True,
    which takes the best answer and marks the item guessed. Grams of a food given per 100 ml
    (or millilitres of one per 100 g) are converted at the density the food data
    gives it; where it gives none the item is not summed, never guessed. An item
    that cannot be summed is kept with its problem and message, and the total
    counts the others (see Meal.missing).

    Raises TypeError for a single str in place of the list or an item that is
    not a str, ValueError for an item holding a NUL character or a lone surrogate.
    """
    if isinstance(items, (str, bytes)):
        raise TypeError("items must be a list of str, not a single " + type(items).__name__)
    try:
        texts = list(items)
    except TypeError:
        raise TypeError(f"items must be a list of str, not {type(items).__name__}") from None
    for text in texts:
        if not isinstance(text, str):
            raise TypeError(f"each item must be a str, not {type(text).__name__}")
    flags = _interface.MEAL_LINES | (_interface.MEAL_BEST_MATCH if best_match else 0)
    with _Answer(_search_library.KelvoranMealStart, flags) as answer:
        given = []  # the text each item came from
        for text in texts:
            units, length = _units(text, "each item")
            code = _search_library.KelvoranMealAdd(answer.handle, units, length, -1)
            if code < 0:
                raise _refused(code, units, length, "each item")
            given += [text] * (answer.count(_interface.LIST_ITEMS) - len(given))
        answered = [_meal_item(text, answer, i) for i, text in enumerate(given)]
        kcal, kj, missing = (answer.number(_interface.LIST_SUMMARY, 0, field) for field in (
            _interface.SUMMARY_KCAL, _interface.SUMMARY_KJ, _interface.SUMMARY_MISSING))
    return Meal(answered, kcal, kj, missing)


def amount_for(index: int, amount: str) -> MealItem:
    """An amount of the record at index, as kelvoran get INDEX --amount AMOUNT reads it.

    A serving the record has ("2 slices", "1 medium"), an amount of its portion's kind, or
    one of the other kind at the food's density; the item's problem says why there is no
    energy otherwise ("no-serving", "no-density", "ambiguous-number", ...).

    Raises IndexError for an index get() refuses, TypeError if index is not an integer or
    amount not a str, ValueError for an amount holding a NUL character or a lone surrogate.
    """
    if not isinstance(amount, str):
        raise TypeError(f"amount must be a str, not {type(amount).__name__}")
    record = operator.index(index)
    if not 0 <= record < FOOD_COUNT:  # as get() refuses it; -1 would ask for the amount alone
        raise IndexError(f"food index {record} is out of range (0 to {FOOD_COUNT - 1})")
    units, length = _units(amount, "amount")
    with _Answer(lambda text, text_length, out: _search_library.KelvoranAmountFor(record, text, text_length, out),
                 units, length, what="amount") as answer:
        return _meal_item(amount, answer, 0)
