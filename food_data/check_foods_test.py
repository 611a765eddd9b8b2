#!/usr/bin/env python3
"""check_foods.py passes the list as it stands and names the line of each rule a changed list breaks.

Each case finds a record by its text, changes the list there, and expects the checker's report for
that record's line (or for the whole list).
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import foodlist

CHECKER = pathlib.Path(__file__).resolve().parent / "check_foods.py"

MAPLE = "BakingIngredients,Maple Syrup,100ml,346 cal,1453 kJ"
VODKA = "AlcoholicDrinks&Beverages,Vodka,100ml,219 cal,920 kJ"
APPLES = "Fruits,Apples,100g,52 cal,218 kJ"
APPLESAUCE = "Fruits,Applesauce,100g,68 cal,286 kJ"
ZINGER = "FastFood,Zinger Burger,100g,228 cal,958 kJ"
HAM = "Meat,Ham,100g,163 cal,685 kJ"

# (what breaks, record found by its text, the lines that replace it, report expected at its line or None)
BROKEN_LISTS = [
    ("a liquid outside the drinks at its figure per 100 g", MAPLE,
     ["BakingIngredients,Maple Syrup,100ml,260 cal,1092 kJ"],
     "260 cal per 100 ml; 260 per 100 g times 1.33 g/ml (maple syrup) gives 346"),
    ("a spirit at its figure per 100 g", VODKA, ["AlcoholicDrinks&Beverages,Vodka,100ml,231 cal,970 kJ"],
     "231 cal per 100 ml; 231 per 100 g times 0.95 g/ml (spirit of 40% alcohol) gives 219"),
    ("kJ not kcal times 4.2", APPLES, ["Fruits,Apples,100g,52 cal,219 kJ"], "52 cal gives 218 kJ, not 219"),
    ("a figure with a leading zero", APPLES, ["Fruits,Apples,100g,052 cal,218 kJ"],
     "kilocalorie field '052 cal' is not 'N cal'"),
    ("a portion neither 100g nor 100ml", APPLES, ["Fruits,Apples,1 cup,52 cal,218 kJ"],
     "portion '1 cup' is neither 100g nor 100ml"),
    ("a semicolon", APPLES, ["Fruits,Apples;,100g,52 cal,218 kJ"], "characters not allowed: ';'"),
    ("a comma in a food name", APPLES, ["Fruits,Apples, Red,100g,52 cal,218 kJ"],
     "food name 'Apples, Red' holds a comma"),
    ("a doubled space", APPLES, ["Fruits,Red  Apples,100g,52 cal,218 kJ"],
     "food name 'Red  Apples' has a leading, trailing or doubled space"),
    ("a record longer than the longest", APPLES, ["Fruits,Apples " + "x" * 40 + ",100g,52 cal,218 kJ"],
     "73 bytes, outside 28..72"),
    ("names out of order", APPLESAUCE, [APPLESAUCE, APPLES], "'Apples' sorts before the previous name 'Applesauce'"),
    ("a record twice", APPLES, [APPLES, APPLES], "food name 'Apples' already at line"),
    ("a fixed record changed", HAM, ["Meat,Hams,100g,163 cal,685 kJ"], f"record 615 must be {HAM!r}"),
    ("the last FastFood record not after the greatest name", ZINGER, ["FastFood,Zesty Burger,100g,228 cal,958 kJ"],
     "the record before the last FastFood one must be 'Zinger Burger'"),
    ("a record missing", APPLES, [], None),
]


def run_checker(lines):
    with tempfile.TemporaryDirectory() as directory:
        path = pathlib.Path(directory) / "foods.txt"
        path.write_text("".join(line + "\n" for line in lines), encoding="utf-8")
        result = subprocess.run([sys.executable, CHECKER, path], capture_output=True, text=True, check=False)
        return result.returncode, result.stdout.replace(str(path), "foods.txt")


class CheckFoodsTest(unittest.TestCase):
    def setUp(self):
        self.lines = foodlist.read_lines(foodlist.FOODS)

    def test_the_list_keeps_every_rule(self):
        self.assertEqual(run_checker(self.lines), (0, ""))

    def test_each_broken_rule_is_named_at_its_line(self):
        for what, record, replacement, report in BROKEN_LISTS:
            with self.subTest(what):
                index = self.lines.index(record)
                status, output = run_checker(self.lines[:index] + replacement + self.lines[index + 1:])
                self.assertEqual(status, 1, output)
                if report is None:
                    self.assertIn(f"foods.txt: {len(self.lines) - 1} records, expected {len(self.lines)}", output)
                else:
                    line = index + len(replacement)  # the last line put in, counted from 1
                    self.assertRegex(output, f"(?m)^foods.txt:{line}: {re.escape(report)}")

    def test_a_changed_list_is_a_new_edition(self):
        index = self.lines.index(APPLES)
        # keeps every other rule: same length, kJ from kcal
        changed = self.lines[:index] + ["Fruits,Apples,100g,53 cal,223 kJ"] + self.lines[index + 1:]
        status, output = run_checker(changed)
        self.assertEqual(status, 1, output)
        self.assertIn("the list is not edition", output)

    def test_each_changed_index_is_listed_with_its_records(self):
        changed = foodlist.CHANGED.read_text(encoding="utf-8").splitlines(keepends=True)
        rows = [n for n, line in enumerate(changed) if line[:1].isdigit()]
        self.assertTrue(rows, "changed_records.tsv lists no changed record")
        first = changed[rows[0]].rstrip("\n").split("\t")
        cases = [
            ("a changed index left out", changed[:rows[0]] + changed[rows[0] + 1:],
             "a changed index is missing or its record before is wrong"),
            ("a wrong record before", changed[:rows[0]] + ["\t".join(first[:2] + [first[3], first[3]]) + "\n"]
             + changed[rows[0] + 1:], "the record before is the record after"),
            ("a wrong record after", changed[:rows[0]] + ["\t".join(first[:3] + [first[2]]) + "\n"]
             + changed[rows[0] + 1:], f"index {first[1]} after edition {first[0]} is not"),
        ]
        for what, lines, report in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                copy = pathlib.Path(directory)
                for path in foodlist.HERE.iterdir():
                    if path.suffix in (".py", ".tsv", ".txt"):
                        shutil.copy(path, copy / path.name)
                (copy / foodlist.CHANGED.name).write_text("".join(lines), encoding="utf-8")
                result = subprocess.run([sys.executable, copy / CHECKER.name], capture_output=True, text=True,
                                        check=False)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(report, result.stdout)

    def test_staples_name_records_and_the_readme_counts_them(self):
        """staples.tsv names records the list holds; the README's counts by edition are the file's."""
        catalogue = foodlist.read_catalogue()

        def foods(lines):
            return {(label.label, foodlist.split_record(record, label)[0])
                    for record in lines for label in foodlist.label_of(record, catalogue)}

        editions = [list(self.lines)]  # newest first, each undone from the one after it
        for edition in reversed(foodlist.read_editions()[1:]):
            older = list(editions[-1])
            for row in foodlist.read_changed():
                if row.edition == edition.number:
                    older[row.index] = row.before
            editions.append(older)
        held = [foods(lines) for lines in reversed(editions)]
        rows = [line.split("\t") for line in (foodlist.HERE / "staples.tsv").read_text(encoding="utf-8").splitlines()
                if line and not line.startswith("#")][1:]
        for staple, _, category, food in rows:
            if category != "-":
                self.assertIn((category, food), held[-1], staple)
        counts = [sum((c, f) in foods_held for _, _, c, f in rows) for foods_held in held]
        readme = (foodlist.HERE / "README.md").read_text(encoding="utf-8")
        stated = re.search(r"`staples.tsv` lists (\d+) everyday foods.*?Edition 1 held (\d+)\s+of them; edition"
                           r" (\d+) holds (\d+)\.", readme, re.S)
        self.assertIsNotNone(stated, "the README's Staples section")
        self.assertEqual([int(stated[1]), int(stated[2]), int(stated[3]), int(stated[4])],
                         [len(rows), counts[0], len(held), counts[-1]])
        for edition, changed in re.findall(r"^\| (\d+) \| (\d+) indices \|", readme, re.M):
            self.assertEqual(int(changed), sum(1 for row in foodlist.read_changed() if row.edition == int(edition)))

    def test_one_category_is_checked_alone(self):
        catalogue = foodlist.read_catalogue()
        number, category = next((n, c) for n, c in enumerate(catalogue, start=1) if c.label == "Fruits")
        records = self.lines[category.first:category.last + 1]
        with tempfile.TemporaryDirectory() as directory:
            path = pathlib.Path(directory) / "fruits.txt"
            for lines, status in ((records, 0), (records[1:], 1)):
                path.write_text("".join(line + "\n" for line in lines), encoding="utf-8")
                result = subprocess.run([sys.executable, CHECKER, "--category", str(number), path],
                                        capture_output=True, text=True, check=False)
                self.assertEqual(result.returncode, status, result.stdout)


if __name__ == "__main__":
    unittest.main()
