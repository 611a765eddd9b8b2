"""Tests of the Python module kelvoran, against whichever library and module it loads.

Environment: KELVORAN_COMMAND, the kelvoran command whose listings the module's must equal
(default: kelvoran on the PATH); KELVORAN_EXPECT_MODULE, if set, the file kelvoran must be
imported from; KELVORAN_LIBRARY, as for the module itself; KELVORAN_FOOD_FACTS_JSON, the facts
of the food list that the build measured (food_count, last_food_index).
"""

import builtins
import csv
import decimal
import doctest
import importlib.metadata
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import textwrap
import threading
import unittest

import kelvoran

SOURCE_ROOT = pathlib.Path(__file__).resolve().parents[3]
MAIN_EXAMPLES = SOURCE_ROOT / "tests" / "data" / "main_examples.tsv"
SEARCH_QUERIES = SOURCE_ROOT / "tests" / "data" / "search_queries.tsv"
# What the command's ranked rows say of the match and the query beside the record.
COMMAND_ROW_NOTES = ("rank", "match", "unknown_words", "corrections")
MEALS = SOURCE_ROOT / "tests" / "data" / "meals.tsv"
TEXT_PROBLEMS = SOURCE_ROOT / "tests" / "data" / "text_problems.tsv"
# What the host library says of each fault the table names, as every door says it.
TEXT_FAULTS = {"nul": "holds a NUL character", "not-utf8": "is not valid UTF-8",
               "lone-surrogate": "holds a lone surrogate"}
AMOUNTS = SOURCE_ROOT / "tests" / "data" / "amounts.tsv"
EXPORTS = SOURCE_ROOT / "module_shell" / "exports.tsv"


def food_facts():
    """The facts the build generated from the food list; against installed packages, where there is
    no build, the count of the source list itself (one record a line)."""
    path = os.environ.get("KELVORAN_FOOD_FACTS_JSON")
    if path:
        return json.loads(pathlib.Path(path).read_text(encoding="utf-8"))
    foods = SOURCE_ROOT / "food_data" / "foods.txt"
    with foods.open(encoding="utf-8") as lines:
        count = sum(1 for line in lines if line.strip())
    editions = SOURCE_ROOT / "food_data" / "editions.tsv"
    rows = [line for line in editions.read_text(encoding="utf-8").splitlines() if line[:1].isdigit()]
    return {"food_count": count, "last_food_index": count - 1, "edition": int(rows[-1].split("\t")[0])}


FACTS = food_facts()
COUNT, LAST = FACTS["food_count"], FACTS["last_food_index"]


def data_rows(path):
    """The rows of a tab-separated table of tests/data, without its comment lines, as dicts."""
    with path.open(encoding="utf-8", newline="") as table:
        lines = [line for line in table if not line.startswith("#")]
    return list(csv.DictReader(lines, delimiter="\t", quoting=csv.QUOTE_NONE))


def main_examples():
    """The rows of tests/data/main_examples.tsv: lookup, text, start, answer as the library gives it."""
    return [(row["lookup"], row["text"], int(row["start"]), row["answer"]) for row in data_rows(MAIN_EXAMPLES)]


def terms_of(query):
    """The ";"-closed terms of a query as the library reads it: text after the last ";" is no term."""
    return query.split(";")[:-1]


def command_program():
    program = os.environ.get("KELVORAN_COMMAND") or shutil.which("kelvoran")
    if not program:
        raise AssertionError("no kelvoran command: set KELVORAN_COMMAND")
    return program


def command(*arguments):
    """The kelvoran command's JSON Lines output for the arguments, as dicts."""
    result = subprocess.run([command_program(), *arguments, "--json"], capture_output=True, check=True)
    return [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]


def search_queries():
    """The queries of tests/data/search_queries.tsv, the table every door's search tests share."""
    with SEARCH_QUERIES.open(encoding="utf-8", newline="") as table:
        queries = [row["query"] for row in csv.DictReader(table, delimiter="\t", quoting=csv.QUOTE_NONE)]
    if not queries or not all(queries):
        raise ValueError(f"could not read the queries of {SEARCH_QUERIES}")
    return queries


def meals():
    """The rows of tests/data/meals.tsv: items, each item's record index or problem, total kcal and kJ."""
    rows = []
    for line in MEALS.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        items, expected, kcal, kj = line.split("\t")[:4]
        rows.append((items.split(";"), expected.split(";"), int(kcal), int(kj)))
    if not rows:
        raise ValueError(f"no meals in {MEALS}")
    return rows


def as_json(record):
    """A record as the command writes it with --json."""
    return {"index": record.index, "category": record.category, "food": record.food,
            "portion": record.portion, "kcal": record.kcal, "kJ": record.kj}


class ModuleTest(unittest.TestCase):
    def test_imported_from_where_expected(self):
        expected = os.environ.get("KELVORAN_EXPECT_MODULE")
        if not expected:
            self.skipTest("KELVORAN_EXPECT_MODULE is not set: no expected place to compare with")
        self.assertEqual(pathlib.Path(expected).resolve(), pathlib.Path(kelvoran.__file__).resolve())

    def test_docstring_examples_hold(self):
        failed, attempted = doctest.testmod(kelvoran, verbose=False)
        self.assertGreater(attempted, 0)
        self.assertEqual(failed, 0)

    def test_every_public_name_is_documented(self):
        for name in [*kelvoran.__all__, "filter"]:
            with self.subTest(name=name):
                value = getattr(kelvoran, name)
                if callable(value):
                    self.assertTrue((value.__doc__ or "").strip())

    def test_star_import_hides_no_builtin(self):
        namespace = {}
        exec("from kelvoran import *", namespace)
        self.assertEqual([], [name for name in kelvoran.__all__ if hasattr(builtins, name)])
        self.assertEqual([1], eval("list(filter(None, [0, 1]))", namespace))
        self.assertEqual(7, kelvoran.filter(["figs"]).index)  # still there by its module's name

    def test_metadata_describes_the_imported_module(self):
        distribution = importlib.metadata.distribution("kelvoran")
        self.assertEqual(pathlib.Path(kelvoran.__file__).resolve(),
                         pathlib.Path(distribution.locate_file("kelvoran/__init__.py")).resolve())
        self.assertEqual(kelvoran.__version__, importlib.metadata.version("kelvoran"))
        self.assertEqual(FACTS["edition"], kelvoran.FOOD_EDITION)
        self.assertEqual("MIT", distribution.metadata["License"])
        required = re.fullmatch(r">=(\d+)\.(\d+)", distribution.metadata["Requires-Python"])
        self.assertTrue(required)
        self.assertGreaterEqual(sys.version_info[:2], (int(required[1]), int(required[2])))
        self.assertEqual("kelvoran", distribution.read_text("top_level.txt").strip())

    def test_missing_library_is_an_import_error(self):
        env = dict(os.environ, KELVORAN_LIBRARY="/nonexistent/libkelvoran.so.1")
        result = subprocess.run([sys.executable, "-c", "import kelvoran"], env=env, capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("ImportError: kelvoran: cannot load the library /nonexistent/libkelvoran.so.1", result.stderr)


class MainExamplesTest(unittest.TestCase):
    def test_the_module_calls_the_exports_of_the_export_list(self):
        self.assertEqual([row["name"] for row in data_rows(EXPORTS)], list(kelvoran._EXPORTS))

    def test_main_examples(self):
        for lookup, text, start, answer in main_examples():
            with self.subTest(lookup=lookup, text=text, start=start):
                if lookup == "FoodPicker":
                    if answer == "Out of range":
                        with self.assertRaises(IndexError):
                            kelvoran.get(start)
                    else:
                        record = kelvoran.get(start)
                        self.assertEqual((start, answer), (record.index, str(record)))
                    continue
                if lookup == "FoodPickerText":
                    record = kelvoran.find(text, start)
                else:
                    record = kelvoran.filter(terms_of(text), start)
                self.assertEqual(answer, "NOT FOUND!" if record is None else f"{record.index}-{record}")

    def test_records_split_by_the_catalogue(self):
        cases = [
            (0, ("CannedFruit", "Applesauce", "100g", 62, 260)),
            (1399, ("Oatmeal,Muesli&Cereals", "Bran Flakes", "100g", 356, 1495)),
            (2054, ("Pastries,Breads&Rolls", "Apple Pie", "100g", 237, 995)),
            (2209, ("Spreads", "Pâté (720), Pate", "100g", 319, 1340)),
            (1269, ("Non-AlcoholicDrinks&Beverages", "Water", "100ml", 0, 0)),
            (1751, ("Oils&Fats", "Cod Liver Oil", "100ml", 1000, 4200)),
        ]
        for index, fields in cases:
            with self.subTest(index=index):
                self.assertEqual(kelvoran.Record(index, *fields), kelvoran.get(index))

    def test_records_split_by_the_host_library(self):
        # What a library whose table differs could give: the host library splits it all the same,
        # with no list of indices in the module; a text that is no record is an error.
        self.assertEqual(kelvoran.Record(COUNT, "Spreads", "Wild Honey, Raw", "100g", 286, 1201),
                         kelvoran._split(COUNT, "Spreads,Wild Honey, Raw,100g,286 cal,1201 kJ"))
        self.assertEqual(kelvoran.Record(0, "Fruits", "Applesauce", "100g", 62, 260),
                         kelvoran._split(0, "Fruits,Applesauce,100g,62 cal,260 kJ"))
        cases = [
            "Nuts,Applesauce,100g,62 cal,260 kJ",           # no category of the table
            "CannedFruit,Applesauce,100g,62 cal",          # a field short
            "CannedFruit,,100g,62 cal,260 kJ",             # no food name
            "CannedFruit,Applesauce,100g,062 cal,260 kJ",  # a leading zero
            "CannedFruit,Applesauce,100g,62 cal,260 kJ ",  # something after the last field
        ]
        for record in cases:
            with self.subTest(record=record):
                with self.assertRaisesRegex(RuntimeError, "cannot split record 0"):
                    kelvoran._split(0, record)

    def test_answers_at_the_edges(self):
        cases = [
            ("find past the end", lambda: kelvoran.find("apple", COUNT), None),
            ("find far past 32 bits", lambda: kelvoran.find("apple", 2**40), None),
            ("find from a negative start", lambda: kelvoran.find("apple", -5).index, 0),
            ("find from far below 32 bits", lambda: kelvoran.find("apple", -2**40).index, 0),
            ("find an empty text", lambda: kelvoran.find("", 17).index, 17),
            ("filter with no terms", lambda: kelvoran.filter([], 7).index, 7),
            ("filter with an empty term", lambda: kelvoran.filter(["", "figs"]).index, 7),
            ("filter from a tuple", lambda: kelvoran.filter(("canned", "pine")).index, 6),
            ("filter from a generator", lambda: kelvoran.filter(t for t in ["canned", "pine"]).index, 6),
            ("find_all of nothing", lambda: list(kelvoran.find_all("zzz")), []),
            ("find_all from the last record", lambda: [r.index for r in kelvoran.find_all("cal", LAST)], [LAST]),
            ("letter case of ö", lambda: kelvoran.find("RÖSTI").index, 154),
            ("plain apostrophe is not ’", lambda: kelvoran.find("Pig's"), None),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(expected, call())


class ListingTest(unittest.TestCase):
    def test_listings_equal_the_command(self):
        cases = [
            (lambda: kelvoran.find_all("apple"), ["find", "apple"]),
            (lambda: kelvoran.find_all("apple", 100), ["find", "apple", "--from", "100"]),
            (lambda: kelvoran.find_all(","), ["find", ","]),  # every record
            (lambda: kelvoran.find_all("pâté"), ["find", "pâté"]),
            (lambda: kelvoran.find_all("’s"), ["find", "’s"]),
            (lambda: kelvoran.filter_all(["juice", "apple"]), ["filter", "juice;apple;"]),
            (lambda: kelvoran.filter_all(["muesli", "bran"]), ["filter", "muesli;bran;"]),
            (lambda: kelvoran.filter_all(["bread", "roll", "100g"]), ["filter", "bread;roll;100g;"]),
            (lambda: map(kelvoran.get, range(kelvoran.FOOD_COUNT)),
             ["get", *map(str, range(kelvoran.FOOD_COUNT))]),
        ]
        for listing, arguments in cases:
            with self.subTest(arguments=" ".join(arguments[:4])):
                # The module answers with the library's own searches, as the command does with --exact.
                searches = ["--exact"] if arguments[0] in ("find", "filter") else []
                expected = command(*arguments, *searches)
                self.assertTrue(expected)
                self.assertEqual(expected, [as_json(record) for record in listing()])

    def test_categories_equal_the_command(self):
        expected = command("categories")
        actual = [{"category": c.label, "first": c.first, "last": c.last, "records": c.count,
                   "100g": c.gram_portions, "100ml": c.millilitre_portions} for c in kelvoran.categories()]
        self.assertEqual(expected, actual)
        self.assertEqual(kelvoran.FOOD_COUNT, actual[-1]["last"] + 1)


class SearchTest(unittest.TestCase):
    """search() against the command's ranked find, which runs the same C++."""

    def test_first_five_equal_the_command(self):
        for query in search_queries():
            with self.subTest(query=query):
                expected = command("find", query, "--limit", "5")
                found = kelvoran.search(query, 5)
                self.assertEqual([row["index"] for row in expected], [record.index for record in found])
                self.assertEqual([as_json(record) for record in found],
                                 [{k: v for k, v in row.items() if k not in COMMAND_ROW_NOTES}
                                  for row in expected])
                self.assertEqual(expected[0]["unknown_words"], list(found.unknown_words))

    def test_result_and_limits(self):
        found = kelvoran.search("zzxq beef qqzz")
        self.assertIsInstance(found, list)
        self.assertEqual(("zzxq", "qqzz"), found.unknown_words)
        count = subprocess.run([command_program(), "find", "zzxq beef qqzz", "--count"], capture_output=True,
                               check=True, text=True).stdout
        self.assertEqual(int(count), found.total)
        self.assertEqual(found.total, len(found))
        self.assertEqual(found[:3], kelvoran.search("zzxq beef qqzz", 3))
        self.assertEqual(found.total, kelvoran.search("zzxq beef qqzz", 3).total)
        uncounted = kelvoran.search("zzxq beef qqzz", 3, count_total=False)
        self.assertEqual((found[:3], found.words, None), (uncounted, uncounted.words, uncounted.total))
        with self.assertRaises(TypeError):
            kelvoran.search("beef", 3, count_total=1)
        self.assertEqual([], kelvoran.search("beef", 0))
        self.assertEqual(list(range(kelvoran.FOOD_COUNT)), [r.index for r in kelvoran.search("")])
        self.assertEqual(((), 0), (kelvoran.search("zzxq").unknown_words[1:], len(kelvoran.search("zzxq"))))


class MealTest(unittest.TestCase):
    def test_meals_of_the_shared_table(self):
        for items, expected, kcal, kj in meals():
            with self.subTest(items=";".join(items)):
                answer = kelvoran.meal(items)
                self.assertEqual(items, [item.text for item in answer.items])
                self.assertEqual(expected, [str(item.record.index) if item.problem is None else item.problem
                                            for item in answer.items])
                self.assertEqual((kcal, kj), (answer.kcal, answer.kj))
                self.assertEqual(sum(item.problem is not None for item in answer.items), answer.missing)
                self.assertEqual(answer.missing == 0, answer.complete)
                for item in answer.items:
                    self.assertEqual(item.problem is None, item.message == "")
                    self.assertEqual((item.kcal, item.kj), (round_half_up(item.kcal_exact), round_half_up(item.kj_exact)))

    def test_items_carry_amounts_and_densities(self):
        pie, pineapple, syrup, juice = kelvoran.meal(["150g apple pie", "50g 6", "30g maple syrup", "2l 1043"]).items
        self.assertEqual((decimal.Decimal("355.5"), 356), (pie.kcal_exact, pie.kcal))
        self.assertEqual((decimal.Decimal("26.5"), 27), (pineapple.kcal_exact, pineapple.kcal))
        self.assertEqual((decimal.Decimal(30), "g", decimal.Decimal("22.556391"), decimal.Decimal("1.33"), "22.556391 ml at 1.33 g/ml"),
                         (syrup.amount, syrup.unit, syrup.converted, syrup.density, syrup.note))
        self.assertEqual("", pie.note)
        self.assertEqual((decimal.Decimal(2000), "ml", None, None), (juice.amount, juice.unit, juice.converted, juice.density))
        self.assertEqual(kelvoran.get(1043), juice.record)
        no_density = kelvoran.meal(["100ml apple pie"]).items[0]
        self.assertEqual(("no-density", 827), (no_density.problem, no_density.record.index))
        self.assertIn("no density known", no_density.message)
        long_food = "z" * 2000
        self.assertIn(long_food, kelvoran.meal(["100g " + long_food]).items[0].message)  # never cut short
        self.assertEqual(([], 0, 0, 0), tuple(kelvoran.meal([])))
        self.assertEqual(kelvoran.meal(["1l 1043", "150g 827"]), kelvoran.meal(t for t in ["1l 1043", "150g 827"]))

    def test_amount_for_a_record(self):
        # The shared table's amounts run through every door in tests/doors.py; here the module's own refusals.
        syrup = kelvoran.amount_for(1866, "30g")
        self.assertEqual((78, decimal.Decimal("22.556391"), kelvoran.get(1866)), (syrup.kcal, syrup.converted, syrup.record))
        self.assertEqual("no-serving", kelvoran.amount_for(827, "1 medium").problem)
        for index, error in ((-1, IndexError), (kelvoran.FOOD_COUNT, IndexError), (1.5, TypeError)):
            with self.subTest(index=index):
                self.assertRaises(error, kelvoran.amount_for, index, "30g")
        self.assertRaises(TypeError, kelvoran.amount_for, 1, b"30g")
        with self.assertRaisesRegex(ValueError, "amount holds a lone surrogate at character 2"):
            kelvoran.amount_for(1, "3\ud800")


class AmountsTest(unittest.TestCase):
    """The grammar of amounts through meal(), by the table every door's tests share."""

    @staticmethod
    def rows(kind):
        rows = []
        for line in AMOUNTS.read_text(encoding="utf-8").splitlines():
            if line and not line.startswith("#"):
                cells = (line.split("\t") + [""] * 8)[:8]
                if cells[0] == kind:
                    rows.append(cells)
        if not rows:
            raise ValueError(f"no {kind} rows in {AMOUNTS}")
        return rows

    @staticmethod
    def weight(item):
        return f"{item.amount}{item.unit}"

    def test_amounts_before_a_record(self):
        for _, text, index, answer, *_ in self.rows("amount"):
            if not answer[0].isdigit():
                continue  # a problem: what refuses the amount alone is the C++ tests'
            with self.subTest(text=text, index=index):
                item, = kelvoran.meal([f"{text} {index}"]).items
                self.assertEqual((None, int(index), answer), (item.problem, item.record.index, self.weight(item)))

    def test_everyday_servings_are_within_a_few_percent_of_the_reference(self):
        for _, text, index, answer, kcal, reference, tolerance, note in self.rows("item"):
            with self.subTest(text=text):
                item, = kelvoran.meal([text]).items
                self.assertEqual((None, int(index), answer, int(kcal)),
                                 (item.problem, item.record.index, self.weight(item), item.kcal))
                self.assertLessEqual(abs(item.kcal - float(reference)) / float(reference) * 100, float(tolerance), note)
                self.assertTrue(item.how)

    def test_lines_of_several_items(self):
        for _, text, expected, _, kcal, *_ in self.rows("line"):
            with self.subTest(text=text):
                answer = kelvoran.meal([text])
                self.assertEqual(expected.split(";"), [str(item.record.index) if item.problem is None else item.problem
                                                      for item in answer.items])
                self.assertEqual(int(kcal), answer.kcal)
                self.assertTrue(all(item.text == text for item in answer.items))

    def test_servings_and_refusals_name_what_the_food_has(self):
        banana = {serving.serving: serving for serving in kelvoran.servings(86)}
        self.assertEqual((decimal.Decimal(118), "g", "118 g", 105), (banana["medium"].amount, banana["medium"].unit,
                                                                   banana["medium"].text, banana["medium"].kcal))
        self.assertTrue(banana["medium"].source.startswith("SR24 09040"))
        self.assertEqual("ml", kelvoran.servings(1174)[0].unit)
        with self.assertRaises(IndexError):
            kelvoran.servings(COUNT)
        with self.assertRaises(TypeError):
            kelvoran.servings("86")
        slice_of_banana, = kelvoran.meal(["1 slice of bananas"]).items
        self.assertEqual("no-serving", slice_of_banana.problem)
        self.assertIn("medium (118 g)", slice_of_banana.message)
        typo, = kelvoran.meal(["150g chese burger"]).items
        self.assertEqual(("not-a-food", 0, False), (typo.problem, typo.kcal, typo.guessed))
        self.assertTrue(typo.candidates)
        self.assertIn(typo.candidates[0].food, typo.message)
        taken, = kelvoran.meal(["150g chese burger"], best_match=True).items
        self.assertEqual((None, True, typo.candidates[0]), (taken.problem, taken.guessed, taken.record))


def round_half_up(value):
    return int(value.to_integral_value(rounding=decimal.ROUND_HALF_UP))


class CommandLineTest(unittest.TestCase):
    """python3 -m kelvoran, against the kelvoran command's --exact answers."""

    @staticmethod
    def module(*arguments):
        return subprocess.run([sys.executable, "-m", "kelvoran", *arguments], capture_output=True, text=True,
                              encoding="utf-8", cwd=pathlib.Path(kelvoran.__file__).parents[1])

    def test_answers_equal_the_command(self):
        cases = [  # the module's arguments, the command's
            (["get", "0", "1043", "2209"], ["get", "0", "1043", "2209", "--json"]),
            (["get", "680", "--raw"], ["get", "680", "--raw"]),
            (["find", "apple", "--from", "100", "--limit", "3"],
             ["find", "apple", "--from", "100", "--limit", "3", "--exact", "--json"]),
            (["find", "pine", "-s", "7", "-n", "2", "--raw"], ["find", "pine", "-s", "7", "-n", "2", "--exact", "--raw"]),
            (["filter", "juice", "apple"], ["filter", "juice;apple;", "--exact", "--json"]),
            (["categories"], ["categories", "--json"]),
        ]
        # search gives the records of the command's ranked find, without its rank and note.
        ranked = command("find", "cake carrot", "--limit", "3")
        ranked_lines = "".join(json.dumps({k: v for k, v in row.items() if k not in COMMAND_ROW_NOTES},
                                          ensure_ascii=False, separators=(",", ":")) + "\n" for row in ranked)
        result = self.module("search", "cake", "carrot", "--limit", "3")
        self.assertEqual((0, "", ranked_lines), (result.returncode, result.stderr, result.stdout))
        program = os.environ.get("KELVORAN_COMMAND") or shutil.which("kelvoran")
        for arguments, command_arguments in cases:
            with self.subTest(arguments=" ".join(arguments)):
                expected = subprocess.run([program, *command_arguments], capture_output=True, check=True,
                                          text=True, encoding="utf-8").stdout
                result = self.module(*arguments)
                self.assertEqual((0, ""), (result.returncode, result.stderr))
                self.assertTrue(expected)
                self.assertEqual(expected, result.stdout)

    def test_nothing_found_and_usage_errors(self):
        cases = [  # arguments, exit status, what stderr holds
            (["find", "zzz"], 1, "kelvoran: no food contains 'zzz'\n"),
            (["search", "zzxq"], 1, "kelvoran: no food holds 'zzxq'\nkelvoran: no food matches 'zzxq'\n"),
            (["filter", "juice", "zzz"], 1, "kelvoran: no food contains every term\n"),
            (["get", str(COUNT), "0"], 1, f"kelvoran: food index {COUNT} is out of range (0 to {LAST})\n"),
            (["filter", "juice;apple"], 2, "error: a term cannot contain ';'"),
            (["find", "apple", "--limit", "0"], 2, "must be 1 or more"),
            (["get", "one"], 2, "invalid int value: 'one'"),
            (["frobnicate"], 2, "invalid choice: 'frobnicate'"),
            ([], 2, "the following arguments are required: COMMAND"),
        ]
        for arguments, status, message in cases:
            with self.subTest(arguments=" ".join(arguments)):
                result = self.module(*arguments)
                self.assertEqual(status, result.returncode)
                self.assertIn(message, result.stderr)
        self.assertEqual(1, self.module("get", str(COUNT), "0").stdout.count("\n"))  # index 0 still answered

    def test_help_names_every_job(self):
        result = self.module("--help")
        self.assertEqual(0, result.returncode)
        for job in ("get", "find", "filter", "search", "categories", "examples:"):
            self.assertIn(job, result.stdout)
        self.assertEqual(f"kelvoran {kelvoran.__version__}\n", self.module("--version").stdout)


class AnswerCopyTest(unittest.TestCase):
    """Answers are copied in runs that never read past the end of the page they start in."""

    def test_texts_ending_at_a_page_the_process_cannot_read(self):
        # In a child process, so that a read past the page, which ends it with SIGSEGV, fails the test.
        child = textwrap.dedent(r"""
            import ctypes, mmap, sys, kelvoran
            page = mmap.PAGESIZE
            area = mmap.mmap(-1, 2 * page)
            start = ctypes.addressof(ctypes.c_char.from_buffer(area))
            libc = ctypes.CDLL(None, use_errno=True)
            libc.mprotect.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
            if libc.mprotect(start + page, page, 0) != 0:
                sys.exit("mprotect failed")
            texts = ["", "a", "Pig\u2019s Tail", "x" * 79, "y" * 80, "\U0001F34E" * 200, "z" * (page // 2 - 1)]
            for text in texts:
                data = text.encode(kelvoran._UTF16, "surrogatepass") + b"\0\0"
                at = page - len(data)  # the NUL unit is the last thing before the unreadable page
                area[at:page] = data
                copied = kelvoran._answer(start + at)
                if copied != text:
                    sys.exit(f"{text[:20]!r}... ({len(text)} characters) came back as {copied[:20]!r}")
            print("ok")
            """)
        result = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, timeout=120)
        self.assertEqual((0, "ok\n", ""), (result.returncode, result.stdout, result.stderr))


class ErrorTest(unittest.TestCase):
    def test_errors(self):
        cases = [
            (IndexError, kelvoran.get, (-1,)),
            (IndexError, kelvoran.get, (COUNT,)),
            (IndexError, kelvoran.get, (2**32,)),  # would be 0 if passed on as 32 bits
            (IndexError, kelvoran.get, (-2**31 - 1,)),
            (TypeError, kelvoran.get, ("1",)),
            (TypeError, kelvoran.get, (1.0,)),
            (TypeError, kelvoran.find, (5,)),
            (TypeError, kelvoran.find, (b"apple",)),
            (TypeError, kelvoran.find, (None,)),
            (TypeError, kelvoran.find, ("apple", "0")),
            (TypeError, kelvoran.find, ("apple", 1.5)),
            (ValueError, kelvoran.find, ("app\0le",)),
            (TypeError, kelvoran.filter, ("apple;",)),  # one str, not a list of terms
            (TypeError, kelvoran.filter, (b"apple;",)),
            (TypeError, kelvoran.filter, (5,)),
            (TypeError, kelvoran.filter, ([1],)),
            (TypeError, kelvoran.filter, ([None],)),
            (ValueError, kelvoran.filter, (["apple;juice"],)),
            (ValueError, kelvoran.filter, (["apple", ";"],)),
            (ValueError, kelvoran.filter, (["app\0le"],)),
            (TypeError, kelvoran.filter, (["apple"], "0")),
            # The listings check their arguments when called, before the first record is asked for.
            (TypeError, kelvoran.find_all, (5,)),
            (ValueError, kelvoran.filter_all, (["a;b"],)),
            (TypeError, kelvoran.filter_all, ("apple",)),
            (TypeError, kelvoran.search, (None,)),
            (TypeError, kelvoran.search, (b"apple",)),
            (ValueError, kelvoran.search, ("app\0le",)),
            (TypeError, kelvoran.search, ("apple", "5")),
            (TypeError, kelvoran.search, ("apple", 1.5)),
            (ValueError, kelvoran.search, ("apple", -1)),
            (TypeError, kelvoran.meal, (None,)),
            (TypeError, kelvoran.meal, ("150g apple pie",)),  # one str, not a list of items
            (TypeError, kelvoran.meal, ([None],)),
            (TypeError, kelvoran.meal, ([b"150g apple pie"],)),
            (ValueError, kelvoran.meal, (["150g apple\0pie"],)),
        ]
        for error, function, arguments in cases:
            with self.subTest(function=function.__name__, arguments=arguments):
                with self.assertRaises(error):
                    function(*arguments)

    def test_the_one_rule_for_text_from_the_shared_table(self):
        # Each text of the table that UTF-16 carries, given to every function that takes text: the
        # fault and its place are the host library's, as the command says them of a line.
        with open(TEXT_PROBLEMS, encoding="utf-8", newline="") as table:
            rows = [row for row in csv.DictReader((line for line in table if not line.startswith("#")),
                                                  delimiter="\t", quoting=csv.QUOTE_NONE)]
        self.assertGreater(len(rows), 10)
        calls = [("text", kelvoran.find), ("text", lambda t: list(kelvoran.find_all(t))), ("text", kelvoran.search),
                 ("each term", lambda t: kelvoran.filter([t])), ("each item", lambda t: kelvoran.meal([t]))]
        for row in rows:
            if row["utf16"] == "-":
                continue
            text = re.sub(r"\\u\{([0-9A-Fa-f]+)\}", lambda m: chr(int(m.group(1), 16)), row["text"])
            for what, call in calls:
                with self.subTest(row["case"], what=what, call=call):
                    if row["utf16"] == "text":
                        call(text)  # answered, not refused
                        continue
                    fault, character, _ = row["utf16"].split()
                    with self.assertRaises(ValueError) as raised:
                        call(text)
                    self.assertEqual(f"{what} {TEXT_FAULTS[fault]} at character {character}", str(raised.exception))

    def test_error_messages_name_the_fault(self):
        cases = [
            (lambda: kelvoran.get(COUNT), f"food index {COUNT} is out of range (0 to {LAST})"),
            (lambda: kelvoran.find(5), "text must be a str, not int"),
            (lambda: kelvoran.filter(["a;b"]), "a term cannot contain ';': 'a;b'"),
            (lambda: kelvoran.filter("apple"), "terms must be a list of str, not a single str"),
            (lambda: kelvoran.search(None), "text must be a str, not NoneType"),
            # The host library's one rule for text, as the command says it.
            (lambda: kelvoran.search("a\0"), "text holds a NUL character at character 2"),
            (lambda: kelvoran.search("ab\ud800"), "text holds a lone surrogate at character 3"),
            (lambda: kelvoran.meal(["150g \udc00pie"]), "each item holds a lone surrogate at character 6"),
            (lambda: kelvoran.meal(["150g pie", 7]), "each item must be a str, not int"),
            (lambda: kelvoran.meal("150g pie"), "items must be a list of str, not a single str"),
        ]
        for call, message in cases:
            with self.subTest(message):
                with self.assertRaises(Exception) as raised:
                    call()
                self.assertEqual(message, str(raised.exception))


class ThreadTest(unittest.TestCase):
    """Threads call at once (ctypes lets go of the interpreter lock during each call); every
    answer is the one computed beforehand in one thread."""

    def test_threads_at_once(self):
        jobs = [
            lambda: list(kelvoran.find_all("apple")),
            lambda: list(kelvoran.filter_all(["juice", "orange"])),
            lambda: [kelvoran.get(i) for i in range(0, kelvoran.FOOD_COUNT, 9)],
            lambda: list(kelvoran.find_all("’")),
            lambda: [kelvoran.find("zzz"), kelvoran.find("rösti"), kelvoran.filter(["pâté"])],
            lambda: list(kelvoran.find_all("cheese", 300)),
            lambda: kelvoran.search("bannana bread", 10),
            lambda: kelvoran.meal(["150g apple pie", "30g maple syrup", "zz"]),
        ]
        expected = [job() for job in jobs]
        thread_count, rounds = 12, 15
        start_together = threading.Barrier(thread_count)
        wrong = []

        def work(k):
            start_together.wait()
            for _ in range(rounds):
                answer = jobs[k % len(jobs)]()
                if answer != expected[k % len(jobs)]:
                    wrong.append(k)

        interval = sys.getswitchinterval()
        sys.setswitchinterval(1e-5)  # hand over often, so that threads interleave their calls
        try:
            threads = [threading.Thread(target=work, args=(k,)) for k in range(thread_count)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        finally:
            sys.setswitchinterval(interval)
        self.assertEqual([], wrong)


if __name__ == "__main__":
    unittest.main()
