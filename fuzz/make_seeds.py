#!/usr/bin/env python3
"""Writes the seed corpus, fuzz/corpus/<export>/, from the main examples of the tests.

Each seed is one call in the byte layout that fuzz/fuzz_call.h reads: a control byte,
the start as a little-endian int32, then the text's UTF-16 units (a unit below 0xF0 as
one byte, any other as 0xFF and two little-endian bytes). Run it again after changing
the examples; the fuzzers only read the corpus. The table's size comes from the facts that
the build measures: make_seeds.py [FACTS_JSON], by default the ci build's food_facts.json.
"""
import hashlib
import json
import pathlib
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
FACTS = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/ci/food_data/facts/food_facts.json")
FACTS_OF_THE_LIST = json.loads(FACTS.read_text(encoding="utf-8"))
COUNT, LAST = FACTS_OF_THE_LIST["food_count"], FACTS_OF_THE_LIST["last_food_index"]

RAW_START = 0
NULL_TEXT = 7 << 3
REPEAT_BYTE = 1 << 6  # the text repeated (next byte + 1) times
REPEAT_64 = 2 << 6    # the text repeated 64 * (next byte + 1) times

MIN, MAX = -2**31, 2**31 - 1

PICKER = [0, 1, 6, 154, 680, 1043, 1454, 1455, LAST, -1, COUNT, MAX, MIN]

TEXT = [
    ("apple", 0), ("apple", 1), ("APPLE", 1), ("aPpLe", 1), ("53 cal", 0), ("Fruit,Canned", 0),
    ("100ml", 1043), ("", 0), ("", LAST), ("cal", LAST), ("apple", LAST), ("", COUNT), ("apple", MAX),
    ("CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ", 0), ("Pig\u2019s", 680), ("Pig's", 0),
    ("R\u00f6sti", 154), ("R\u00d6STI", 154), ("water", 1269), ("apple", -1), ("pine", MIN),
    ("a\U0001F34Eb", 0), ("\ud800x\udc00", 0), ("\u0100\uffff", 0), ("\u20ac\u0178\u017e", 0),
]

FILTER = [
    ("apple;juice;", 1043), ("JUICE;Apple;", 1043), ("canned;pine;", 0), ("apple;juice;", LAST),
    ("juice;", 1041), ("100ml;46 cal;", 1043), ("juice ;", 1043), ("apple;juice", 0), ("juice", 0),
    ("juice", LAST), ("", 7), (";;", 5), ("apple;;", 3), ("apple;apple;", 0), ("apple;", COUNT),
    ("pine;", -1), ("", MIN), ("R\u00d6STI;potato;", 0), ("pig\u2019s;tail;", 0),
    ("c;a;n;e;d;f;r;u;i;t;,;p;l;s;1;0;g;6;2;k;j; ;", 0),
    ("Oatmeal,Muesli&Cereals,Special K Chocolatey Delight,100g,388 cal,1630 kJ;", 0),
]

# (text, start, repeat form, repeat byte): texts long enough to pass every fixed area.
FILTER_REPEATED = [("canned;", 0, REPEAT_BYTE, 23), (";", 9, REPEAT_64, 63), ("e;", 0, REPEAT_64, 40)]
TEXT_REPEATED = [("e", 0, REPEAT_BYTE, 200), ("\U0001F34E", 0, REPEAT_64, 10)]


def units(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return [struct.unpack_from("<H", data, i)[0] for i in range(0, len(data), 2)]


def encode(text, start, control=RAW_START, repeat_byte=None):
    out = bytearray([control]) + struct.pack("<i", start)
    if repeat_byte is not None:
        out.append(repeat_byte)
    for unit in units(text or ""):
        out += bytes([unit]) if unit < 0xF0 else b"\xff" + struct.pack("<H", unit)
    return bytes(out)


def write(folder, seeds):
    folder.mkdir(parents=True, exist_ok=True)
    for seed in seeds:
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


# The host input fuzzer (fuzz/host_input_fuzzer.cpp): check byte, start, then UTF-8 text.
DECODE, FIND, FILTER_CHECK, SPLIT = 0, 1, 2, 3
FIELD_CATEGORY, FIELD_NAME = 1 << 2, 2 << 2
HOST_INPUT = [
    (DECODE, 0, b"R\xc3\xb6sti \xe2\x80\x99 \xf0\x9f\x8d\x8e"), (DECODE, 0, b"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xff"),
    (DECODE, 0, b"a\xe2\x82"), (FIND, 100, "rosti".encode()), (FIND, 100, "PA\u0302TE\u0301".encode()),
    (FIND, 0, "mcdonald's".encode()), (FIND, 100, "\uff21\uff30\uff30\uff2c\uff25".encode()),
    (FIND | FIELD_NAME, 100, b"canned"), (FIND | FIELD_CATEGORY, 100, b"muesli"), (FIND, 2324, b"cal"),
    (FIND, 0, "stra\u00dfe \ufb01".encode()), (FILTER_CHECK, 100, b"juice;apple;"), (FILTER_CHECK, 100, b"apple;juice"),
    (FILTER_CHECK, 105, b";;"), (FILTER_CHECK | FIELD_NAME, 100, "pig\u2019s;tail;".encode()),
    (SPLIT, 0, bytes([209 % 256, 0, 0]) + "x, y".encode("utf-16-le")), (SPLIT, 0, bytes([40, 5, 0]) + b",\x00"),
]


def host_input(check, start, payload):
    return bytes([check]) + struct.pack("<H", start) + payload


BOUNDED = 1 << 4  # the query cut to what the searches use, against the whole


def records(step):
    """Every step-th record of the food list, the whole record and its food name."""
    lines = (ROOT / "food_data/foods.txt").read_text(encoding="utf-8").splitlines()
    picked = [line for line in lines if line and not line.startswith("#")][::step]
    return picked, [line.split(",")[1] for line in picked if line.count(",") >= 4]


def realistic_seeds():
    """Seeds of the lengths people and scripts give: record names, long queries, many words, long
    words, batches of lines; each for the whole-text checks and for the cut query's."""
    whole, names = records(97)
    texts = [name.encode() for name in names] + [record.encode() for record in whole[:6]]
    texts += [
        ("apple " + "z" * 300).encode(), ("apple pie " * 40).encode(), ("chocolate chip cookie " * 12).encode(),
        ("x" * 200 + " apple").encode(), "cr\u00e8me br\u00fbl\u00e9e ".encode() * 30,
        ("pig" + "'" * 100 + "s").encode(), ("& " * 80 + "apple").encode(), ("1\u00bd" * 120).encode(),
        "\n".join(names[:12]).encode(), ("apple" + " " * 500 + "pie").encode(), ("apple pie" + "." * 300).encode(),
        ("\u0301" * 200 + "apple").encode(), "\u4e2d\u3000".encode() * 60,
    ]
    filters = [
        b"apple;" * 60, b"apple;juice;" * 40 + b"zzqx;", b";" * 300 + b"pine;", b"apple;" + b"e" * 300 + b";",
        "".join(f"a{i};" for i in range(150)).encode(), b"apple;" * 50 + b"juice",
        ";".join(names[:15]).encode() + b";", ("r" + "\u0308" * 100 + "osti;").encode(),
    ]
    seeds = []
    for text in texts:
        seeds += [(FIND, 100, text), (FIND | BOUNDED, 100, text), (FIND | BOUNDED | FIELD_NAME, 100, text)]
    for query in filters:
        seeds += [(FILTER_CHECK, 100, query), (FILTER_CHECK | BOUNDED, 100, query)]
    # The one rule for text: faults late in long texts, and a NUL among them.
    seeds += [(DECODE, 7, b"apple pie " * 50 + b"\xed\xa0\x80"), (DECODE, 200, b"a" * 500 + b"\x00b"),
              (DECODE, 3, "\u00e9".encode() * 200 + b"\xc3")]
    return seeds


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    write(corpus / "food_picker", [encode("", start) for start in PICKER])
    searches = lambda examples: [encode(text, start) for text, start in examples] + [encode("", 0, NULL_TEXT)]
    whole, names = records(97)
    long_texts = [(name, 0) for name in names] + [(record, 0) for record in whole[:6]] + [
        ("apple " + "z" * 300, 0), ("apple pie " * 40, 0), ("x" * 140, 0), ("x" * 145, 0)]
    long_filters = [(";".join(names[:15]) + ";", 0), ("apple;" * 60, 0), ("apple;juice;" * 40, 0),
                    (";".join(record[:20] for record in whole[:10]) + ";", 0)]
    write(corpus / "food_picker_text",
          searches(TEXT + long_texts) + [encode(t, s, form, b) for t, s, form, b in TEXT_REPEATED])
    write(corpus / "food_picker_filter",
          searches(FILTER + long_filters) + [encode(t, s, form, b) for t, s, form, b in FILTER_REPEATED])
    write(corpus / "host_input", [host_input(*seed) for seed in HOST_INPUT + realistic_seeds()])


if __name__ == "__main__":
    main()
