#!/usr/bin/env python3
"""map_servings.py reads SR24's household measures as servings the way servings.tsv needs them.

The cases are measures as SR24 writes them, on small made-up foods; the reference files are not read.
"""

import contextlib
import decimal
import io
import os
import unittest

import map_servings

D = decimal.Decimal

# (measure as SR24 writes it, the serving it is, or None for a measure that is no serving)
MEASURES = [
    ('medium (7" to 7-7/8" long)', "medium"),
    ("extra large (9\" or longer)", "extra large"),
    ("extra small (less than 6\" long)", None),
    ("cup, sliced", "cup sliced"),
    ("cup slices", "cup sliced"),
    ("cup, quartered or chopped", "cup chopped"),
    ("slice, large", "slice large"),
    ("slice crust not eaten", None),
    ("tablespoon", "tbsp"),
    ("NLEA serving", "serving"),
    ("serving 2.05 oz bar", "bar"),
    ("apricot", "piece"),
    ("potato medium (2-1/4\" to 3-1/4\" dia)", "medium"),
    ("pizza", "whole"),
    ("fruit without refuse", "piece"),
    ("bar, miniature", None),
    ("package (18 oz)", "packet"),
    ("pint as purchased, yields", None),
    ("eggplant, peeled (yield from 1-1/4 lb)", None),
    ("fl oz cup child size", None),
    ("oz", None),
    ("cubic inch", None),
    ("jigger 1.5 fl oz", "shot"),
]


def food(*measures):
    return {"description": "Apricots, raw", "kcal": 48.0,
            "measures": [(D(amount), measure, D(grams)) for amount, measure, grams in measures]}


class ServingOfTest(unittest.TestCase):
    def test_measures_read_as_servings(self):
        for measure, serving in MEASURES:
            with self.subTest(measure):
                found = map_servings.serving_of(measure, {"apricot", "potato", "pizza", "eggplant"})
                self.assertEqual(found and found[0], serving)

    def test_a_stated_volume_is_kept(self):
        self.assertEqual(map_servings.serving_of("can 12 fl oz", set()), ("can", D(12)))


class ServingsFromSr24Test(unittest.TestCase):
    def servings(self, portion, *measures, density=None):
        found = map_servings.servings_from_sr24("09021", food(*measures), "Apricots", portion, density, set(), "")
        return {serving: amount for serving, amount, _, _ in found}

    def test_a_solid_takes_its_own_weights_per_one(self):
        self.assertEqual(self.servings("100g", ("2", "tbsp", "32"), ("1", "cup, halves", "155"), ("1", "apricot", "35")),
                         {"tbsp": D(16), "cup halves": D(155), "piece": D(35)})

    def test_a_half_cup_gives_the_cup_and_a_share_of_a_pie_its_slice(self):
        self.assertEqual(self.servings("100g", ("1", "serving 1/2 cup", "66"), ("1", 'piece (1/8 of 9" dia)', "125")),
                         {"serving": D(66), "cup": D(132), "piece": D(125), "slice": D(125)})

    def test_a_cup_of_other_than_eight_fl_oz_is_no_cup(self):
        self.assertEqual(self.servings("100g", ("1", "cup (4 fl oz)", "66")), {})

    def test_a_liquid_is_served_by_volume(self):
        self.assertEqual(self.servings("100ml", ("1", "cup", "250"), ("1", "can 12 fl oz", "368"), ("1", "bottle", "520"),
                                       ("1", "cup, diced", "100"), density=D("1.04")),
                         {"cup": D("236.6"), "can": D("354.9"), "bottle": D(500)})

    def test_the_first_measure_of_a_serving_wins_and_large_packages_are_left_out(self):
        self.assertEqual(self.servings("100g", ("1", "slice", "28"), ("1", "slice", "25"), ("1", "package (11 oz)", "312"),
                                       ("1", "package (2 oz)", "57")),
                         {"slice": D(28), "packet": D(57)})

    def test_half_a_breast_is_one_breast_and_half_a_bird_half_the_bird(self):
        found = map_servings.servings_from_sr24("05062", food(("0.5", "breast, bone and skin removed", "118")), "Chicken Breast",
                                                "100g", None, set(), "")
        self.assertEqual([(s, a) for s, a, _, _ in found], [("piece", D(118))])
        found = map_servings.servings_from_sr24("05153", food(("0.5", "pheasant", "400")), "Pheasant", "100g", None, set(), "")
        self.assertEqual([(s, a) for s, a, _, _ in found], [("whole", D(800))])

    def test_a_serving_outside_its_range_is_left_out(self):
        self.assertEqual(self.servings("100g", ("1", "slice", "600")), {})


class FiguresTest(unittest.TestCase):
    def test_the_readme_states_the_figures_of_servings_tsv(self):
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            map_servings.figures()
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "README.md")
        with open(readme, encoding="utf-8") as text:
            self.assertIn(printed.getvalue(), text.read(), "run map_servings.py figures and put its answer in README.md")


if __name__ == "__main__":
    unittest.main()
