#!/usr/bin/env python3
"""check_other_names.py passes other_names.tsv as it stands and names the line of each rule that a
changed row breaks.

Each case puts one row after a small set of good rows and expects the checker's report at its line.
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

CHECKER = pathlib.Path(__file__).resolve().parent / "check_other_names.py"
HEADER = "name\tread_as\twhere"

GOOD = [
    "aubergine\teggplant\tUK",
    "chips\tfrench fries|potato chips\tUK, US",
    "macaroni cheese\tmac cheese\tUK",
]

# (what breaks, the row put after GOOD, report expected at its line)
BROKEN_ROWS = [
    ("a food no record holds", "spring onion\tscallion\tUK", "no record holds the words of 'scallion'"),
    ("one of two foods no record holds", "biscuit\tcookie|scone jam\tUK", "no record holds the words of 'scone jam'"),
    ("words held by different records only", "double cream\theavy zucchini\tUK", "no record holds the words of"),
    ("a name on two rows", "chips\tpotato chips\tUK", "'chips' is on line 4 too"),
    ("a name read as itself", "cola\tcola\tbrand", "'cola' is read as itself"),
    ("a food listed twice", "coke\tcola|cola\tbrand", "'coke' lists a food twice"),
    ("capitals in a name", "Coke\tcola\tbrand", "name 'Coke' is not lower-case words"),
    ("punctuation in a reading", "coke\tcoca-cola\tbrand", "read_as 'coca-cola' is not lower-case words"),
    ("an unknown place", "coke\tcola\tFR", "where 'FR' is none of"),
    ("a column missing", "coke\tcola", "2 fields, expected 3"),
]


def run_checker(rows):
    with tempfile.TemporaryDirectory() as directory:
        path = pathlib.Path(directory) / "other_names.tsv"
        path.write_text("# a comment\n" + HEADER + "\n" + "".join(row + "\n" for row in rows), encoding="utf-8")
        result = subprocess.run([sys.executable, CHECKER, path], capture_output=True, text=True, check=False)
        return result.returncode, result.stdout.replace(str(path), "other_names.tsv")


class CheckOtherNamesTest(unittest.TestCase):
    def test_the_table_keeps_every_rule(self):
        result = subprocess.run([sys.executable, CHECKER], capture_output=True, text=True, check=False)
        self.assertEqual((result.returncode, result.stdout), (0, ""))

    def test_the_good_rows_keep_every_rule(self):
        self.assertEqual(run_checker(GOOD), (0, ""))

    def test_each_broken_rule_is_named_at_its_line(self):
        for what, row, report in BROKEN_ROWS:
            with self.subTest(what):
                status, output = run_checker(GOOD + [row])
                self.assertEqual(status, 1, output)
                # the comment and the header come before the rows
                self.assertRegex(output, f"(?m)^other_names.tsv:{len(GOOD) + 3}: {re.escape(report)}")


if __name__ == "__main__":
    unittest.main()
