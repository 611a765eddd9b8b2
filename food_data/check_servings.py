#!/usr/bin/env python3
"""Prints every rule that the servings break, one line each, as FILE:LINE: message.

servings.tsv gives records their household servings, one a line: index, food, serving, amount, unit,
source, separated by tabs. The food name is the record's at that index, so that a row whose record
moved or changed is caught rather than read as another food's serving.

    check_servings.py [servings.tsv [foods.txt]]

Exit status 0 when the servings keep every rule, 1 otherwise.
"""

import collections
import decimal
import pathlib
import re
import sys

import foodlist

SERVINGS = foodlist.HERE / "servings.tsv"
COLUMNS = ("index", "food", "serving", "amount", "unit", "source")

# Each serving word with the range of one serving that is plausible for it, in g for a record per
# 100 g and in ml for one per 100 ml; None where the word does not go with that portion. A serving
# outside its range is a slip (a slice of 500 g, a cup of milk of 100 ml), not a food.
PLAUSIBLE = {
    # volumes: a liquid's is the measure's own; a solid's is the food's own measured weight
    "cup": ((3, 400), (225, 255)),
    "tbsp": ((0.3, 25), (14, 16)),
    "tsp": ((0.1, 9), (4.5, 5.5)),
    "pint": (None, (470, 570)),
    "fl oz": (None, (28, 31)),
    # packs and glasses
    "can": ((50, 850), (150, 500)),
    "bottle": (None, (180, 1000)),
    "glass": (None, (75, 300)),
    "shot": (None, (25, 50)),
    "mug": (None, (200, 400)),
    "carton": ((100, 1000), (100, 1000)),
    "jar": ((20, 1000), None),
    "pot": ((50, 500), None),
    "packet": ((1, 500), None),
    "bag": ((10, 500), None),
    "box": ((10, 500), (150, 500)),
    "container": ((50, 1000), (100, 1000)),
    "scoop": ((20, 150), None),
    "serving": ((1, 700), (20, 600)),
    "portion": ((1, 700), None),
    # sizes of a piece
    "small": ((0.3, 1500), (150, 600)),
    "medium": ((0.5, 2500), (200, 800)),
    "large": ((1, 4000), (300, 1000)),
    "extra large": ((1, 4000), None),
    "piece": ((0.3, 900), None),
    "whole": ((5, 5000), None),
    # pieces by name
    "slice": ((2, 250), None),
    "wedge": ((5, 700), None),
    "stick": ((2, 150), None),
    "pat": ((1, 10), None),
    "bar": ((5, 250), None),
    "cookie": ((2, 120), None),
    "cracker": ((1, 40), None),
    "biscuit": ((5, 120), None),
    "muffin": ((20, 200), None),
    "bagel": ((40, 200), None),
    "roll": ((10, 200), None),
    "bun": ((20, 200), None),
    "pancake": ((10, 200), None),
    "waffle": ((10, 200), None),
    "tortilla": ((10, 120), None),
    "doughnut": ((15, 150), None),
    "pie": ((100, 3000), None),
    "cake": ((15, 3000), None),
    "pastry": ((20, 200), None),
    "sandwich": ((50, 600), None),
    "burger": ((50, 600), None),
    "pizza": ((100, 3000), None),
    "patty": ((20, 250), None),
    "fillet": ((20, 700), None),
    "steak": ((50, 900), None),
    "chop": ((40, 500), None),
    "breast": ((50, 700), None),
    "thigh": ((30, 300), None),
    "drumstick": ((20, 300), None),
    "leg": ((30, 2500), None),
    "wing": ((10, 150), None),
    "link": ((5, 150), None),
    "sausage": ((5, 250), None),
    "strip": ((2, 100), None),
    "rasher": ((5, 60), None),
    "egg": ((10, 100), None),
    "fruit": ((1, 2000), None),
    "leaf": ((0.1, 100), None),
    "head": ((50, 2500), None),
    "stalk": ((5, 200), None),
    "spear": ((3, 60), None),
    "ear": ((50, 300), None),
    "clove": ((1, 10), None),
    "sprig": ((0.1, 10), None),
    "pod": ((1, 30), None),
    "nut": ((0.2, 30), None),
    "kernel": ((0.05, 5), None),
    "floret": ((3, 50), None),
    "sheet": ((1, 50), None),
    "cube": ((1, 50), None),
    "square": ((1, 60), None),
    "envelope": ((1, 50), None),
    "nugget": ((5, 40), None),
    "taco": ((50, 300), None),
    "burrito": ((100, 600), None),
    "hot dog": ((50, 300), None),
}
SERVING_TEXT = re.compile(r"^[a-z]+(?: [a-z0-9/\"-]+)*$")
AMOUNT_TEXT = re.compile(r"^(?:0|[1-9][0-9]*)(?:\.[0-9]{1,3})?$")
SOURCE_TEXT = re.compile(r"^(?:SR24 [0-9]{5}(?: .+)?|pack: .+)$")
UNIT_OF_PORTION = {"100g": "g", "100ml": "ml"}


class Serving:
    def __init__(self, line, index, food, serving, amount, unit, source):
        self.line = line
        self.index = index
        self.food = food
        self.serving = serving
        self.amount = amount
        self.unit = unit
        self.source = source

    @property
    def micro_amount(self):
        return int(self.amount * 1000000)


def head_word(serving):
    """The serving's known word (its longest known beginning) and the qualifier after it."""
    words = serving.split(" ")
    for length in range(len(words), 0, -1):
        head = " ".join(words[:length])
        if head in PLAUSIBLE:
            return head, " ".join(words[length:])
    return None, serving


def read_servings(path, report):
    """The rows that have the six columns, an index and an amount; others are reported."""
    servings = []
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), start=1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != len(COLUMNS):
            report(number, f"expected {len(COLUMNS)} tab-separated columns ({', '.join(COLUMNS)}), found {len(fields)}")
            continue
        index, food, serving, amount, unit, source = fields
        if not re.fullmatch(r"0|[1-9][0-9]*", index):
            report(number, f"index {index!r} is not a whole number")
            continue
        if not AMOUNT_TEXT.match(amount) or decimal.Decimal(amount) == 0:
            report(number, f"amount {amount!r} is not a positive decimal of at most 3 places")
            continue
        servings.append(Serving(number, int(index), food, serving, decimal.Decimal(amount), unit, source))
    return servings


def record_names(records, catalogue):
    """index: (food name, portion) of every record that splits."""
    names = {}
    for category in catalogue:
        for index in range(category.first, min(category.last + 1, len(records))):
            fields = foodlist.split_record(records[index], category)
            if records[index].startswith(category.label + ",") and fields:
                names[index] = (fields[0], fields[1])
    return names


def check_serving(serving, records, report):
    line = serving.line
    if serving.index not in records:
        report(line, f"no record at index {serving.index}")
        return
    name, portion = records[serving.index]
    if serving.food != name:
        report(line, f"record {serving.index} is {name!r}, not {serving.food!r}")
        return
    if not SERVING_TEXT.match(serving.serving):
        report(line, f"serving {serving.serving!r} is not lower-case words")
        return
    head, _ = head_word(serving.serving)
    if head is None:
        report(line, f"serving {serving.serving!r} does not begin with a known serving word")
        return
    unit = UNIT_OF_PORTION.get(portion)
    if serving.unit != unit:
        report(line, f"unit {serving.unit!r}: record {serving.index} is per {portion}, its servings are in {unit}")
        return
    grams, millilitres = PLAUSIBLE[head]
    bounds = grams if unit == "g" else millilitres
    if bounds is None:
        report(line, f"a {head!r} is not a serving of a record per {portion}")
    elif not bounds[0] <= serving.amount <= bounds[1]:
        report(line, f"a {head!r} of {serving.amount} {unit} is outside {bounds[0]} to {bounds[1]} {unit}")
    if not SOURCE_TEXT.match(serving.source) or not serving.source.isascii():
        report(line, f"source {serving.source!r} is neither 'SR24 <food number>' nor 'pack: <size it assumes>'")


def check_servings(servings, records, report):
    seen = {}
    previous = -1
    for serving in servings:
        check_serving(serving, records, report)
        if serving.index < previous:
            report(serving.line, f"index {serving.index} follows {previous}: rows go in index order")
        previous = max(previous, serving.index)
        key = (serving.index, serving.serving)
        if key in seen:
            report(serving.line, f"record {serving.index} has serving {serving.serving!r} already at line {seen[key]}")
        else:
            seen[key] = serving.line


def load(servings_path=SERVINGS, foods_path=foodlist.FOODS, report=None):
    """The servings and the records they name; raises ValueError when a rule is broken."""
    problems = []
    report = report or (lambda line, message: problems.append(f"{servings_path}:{line}: {message}"))
    servings = read_servings(servings_path, report)
    records = record_names(foodlist.read_lines(foods_path), foodlist.read_catalogue())
    check_servings(servings, records, report)
    if problems:
        raise ValueError("\n".join(problems))
    return servings


def main():
    if len(sys.argv) > 3:
        sys.exit(__doc__)
    servings_path = sys.argv[1] if len(sys.argv) > 1 else SERVINGS
    foods_path = sys.argv[2] if len(sys.argv) > 2 else foodlist.FOODS
    count = collections.Counter()

    def report(line, message):
        count["problems"] += 1
        print(f"{servings_path}:{line}: {message}")

    try:
        load(servings_path, foods_path, report)
    except (OSError, UnicodeDecodeError) as error:
        print(f"{servings_path}: cannot read: {error}")
        return 1
    return 1 if count["problems"] else 0


if __name__ == "__main__":
    sys.exit(main())
