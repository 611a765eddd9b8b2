#!/usr/bin/env python3
"""check_servings.py passes servings.tsv as it stands and names the line of each rule that a changed
row breaks, and the rows of a record whose food changed.

Each case puts one row after a small set of good rows and expects the checker's report at its line.
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

import foodlist

CHECKER = pathlib.Path(__file__).resolve().parent / "check_servings.py"

# One past the list's last index, as the list itself counts it.
PAST_THE_END = len(foodlist.read_lines(foodlist.FOODS))

GOOD = [
    "86\tBananas\tmedium\t118\tg\tSR24 09040",
    "86\tBananas\tcup sliced\t150\tg\tSR24 09040",
    "1343\tRed Wine\tglass\t150\tml\tpack: standard glass of 150 ml",
]

# (what breaks, the row put after GOOD, report expected at its line)
BROKEN_ROWS = [
    ("a food that is not the record's", "87\tBananas\tmedium\t118\tg\tSR24 09040", "record 87 is "),
    ("an index past the table", f"{PAST_THE_END}\tBananas\tmedium\t118\tg\tSR24 09040",
     f"no record at index {PAST_THE_END}"),
    ("a column missing", "1343\tRed Wine\tglass\t150\tml", "expected 6 tab-separated columns"),
    ("an index that is not a number", "x\tRed Wine\tglass\t150\tml\tpack: glass", "index 'x' is not a whole number"),
    ("a zero amount", "1343\tRed Wine\tshot\t0\tml\tpack: glass", "amount '0' is not a positive decimal"),
    ("an amount with a comma", "1343\tRed Wine\tshot\t1,5\tml\tpack: glass", "amount '1,5' is not a positive"),
    ("an unknown serving word", "86\tBananas\thandful\t40\tg\tSR24 09040",
     "serving 'handful' does not begin with a known serving word"),
    ("a plural", "86\tBananas\tslices\t40\tg\tSR24 09040", "serving 'slices' does not begin with a known"),
    ("capitals", "86\tBananas\tMedium slice\t40\tg\tSR24 09040", "serving 'Medium slice' is not lower-case words"),
    ("a serving twice", "86\tBananas\tmedium\t120\tg\tSR24 09040", "record 86 has serving 'medium' already at line 1"),
    ("grams on a record per 100 ml", "1343\tRed Wine\tcan\t250\tg\tpack: can", "unit 'g': record 1343 is per 100ml"),
    ("millilitres on a record per 100 g", "86\tBananas\tcup\t240\tml\tSR24 09040", "unit 'ml': record 86 is per 100g"),
    ("a slice of 500 g", "86\tBananas\tslice\t500\tg\tSR24 09040", "a 'slice' of 500 g is outside 2 to 250 g"),
    ("a cup of a liquid far from 240 ml", "1343\tRed Wine\tcup\t100\tml\tpack: cup",
     "a 'cup' of 100 ml is outside 225 to 255 ml"),
    ("a tbsp of 50 g", "86\tBananas\ttbsp\t50\tg\tSR24 09040", "a 'tbsp' of 50 g is outside 0.3 to 25 g"),
    ("a can of 1000 ml", "1343\tRed Wine\tcan\t1000\tml\tpack: can", "a 'can' of 1000 ml is outside 150 to 500 ml"),
    ("a glass of a solid", "86\tBananas\tglass\t150\tg\tSR24 09040", "a 'glass' is not a serving of a record per 100g"),
    ("no source", "86\tBananas\tlarge\t136\tg\t", "source '' is neither"),
    ("a source of neither kind", "86\tBananas\tlarge\t136\tg\tlabel", "source 'label' is neither"),
    ("rows out of index order", "85\tAvocado\tfruit\t201\tg\tSR24 09037", "index 85 follows 1343"),
]


def run_checker(rows, foods=None):
    with tempfile.TemporaryDirectory() as directory:
        path = pathlib.Path(directory) / "servings.tsv"
        path.write_text("".join(row + "\n" for row in rows), encoding="utf-8")
        command = [sys.executable, CHECKER, path]
        if foods is not None:
            foods_path = pathlib.Path(directory) / "foods.txt"
            foods_path.write_text("".join(line + "\n" for line in foods), encoding="utf-8")
            command.append(foods_path)
        result = subprocess.run(command, capture_output=True, text=True, check=False)
        return result.returncode, result.stdout.replace(str(path), "servings.tsv")


class CheckServingsTest(unittest.TestCase):
    def test_the_servings_keep_every_rule(self):
        self.assertEqual(run_checker(foodlist.read_lines(CHECKER.parent / "servings.tsv")), (0, ""))

    def test_the_good_rows_keep_every_rule(self):
        self.assertEqual(run_checker(GOOD), (0, ""))

    def test_each_broken_rule_is_named_at_its_line(self):
        for what, row, report in BROKEN_ROWS:
            with self.subTest(what):
                status, output = run_checker(GOOD + [row])
                self.assertEqual(status, 1, output)
                self.assertRegex(output, f"(?m)^servings.tsv:{len(GOOD) + 1}: {re.escape(report)}")

    def test_rows_of_a_record_that_changed_are_named(self):
        foods = foodlist.read_lines(foodlist.FOODS)
        foods[86] = foods[86].replace("Bananas", "Breadfruit")
        status, output = run_checker(GOOD, foods)
        self.assertEqual(status, 1, output)
        self.assertEqual(re.findall(r"(?m)^servings.tsv:(\d+): record 86 is 'Breadfruit', not 'Bananas'$", output),
                         ["1", "2"])


if __name__ == "__main__":
    unittest.main()
