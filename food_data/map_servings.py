#!/usr/bin/env python3
"""Development aid for servings.tsv: proposes the SR24 food that each record is, and writes the
servings from the reviewed choices.

    map_servings.py propose [CATEGORY...]   candidates for each record, best first, to review
    map_servings.py write                   servings.tsv from servings_map.tsv and the reference
    map_servings.py figures                 how many records have servings, in all and by category

servings_map.tsv holds the reviewed choice for each record: index, food, SR24 food number (or -),
which of its measures to take, and the pack sizes of the record's kind. The reference files (the
household measures and the energy of USDA SR24) are read from ../shared/reference beside the tree,
or the folder in KELVORAN_REFERENCE. They are not shipped: servings.tsv holds what is taken from them.
"""

import collections
import decimal
import os
import pathlib
import re
import sys

import check_servings
import foodlist

REFERENCE = pathlib.Path(os.environ.get("KELVORAN_REFERENCE", foodlist.HERE.parent.parent / "shared" / "reference"))
MAP = foodlist.HERE / "servings_map.tsv"
FL_OZ_ML = decimal.Decimal("29.5735")
CUP_ML = decimal.Decimal("236.6")
TBSP_ML = decimal.Decimal("14.8")
TSP_ML = decimal.Decimal("4.9")

# SR24 food groups (the first two digits of a food number) where each category's foods are found.
GROUPS = {
    "CannedFruit": "09", "Fruits": "09", "Tropical&ExoticFruits": "09", "PotatoProducts": "11 21 25 19",
    "Vegetables": "11", "FastFood": "21 36 22", "Pizza": "21 22 36", "Cheese": "01", "CreamCheese": "01",
    "Milk&DairyProducts": "01 14", "SlicedCheese": "01", "Yogurt": "01", "Beef&Veal": "13 17",
    "ColdCuts&LunchMeat": "07", "Meat": "13 10 17 05 07", "Offal&Giblets": "13 10 17 05",
    "Pork": "10 07", "Poultry&Fowl": "05", "Sausage": "07", "Venison&Game": "17 05 13",
    "Cakes&Pies": "18 19", "Candy&Sweets": "19 25", "IceCream": "19 01", "(Fruit)Juices": "09 14 11",
    "AlcoholicDrinks&Beverages": "14", "Beer": "14", "Non-AlcoholicDrinks&Beverages": "14 01",
    "Soda&SoftDrinks": "14", "Wine": "14", "CerealProducts": "20 08 18", "Oatmeal,Muesli&Cereals": "08 20",
    "Pasta&Noodles": "20 22", "Dishes&Meals": "22 21 36 35 06", "Soups": "06", "Legumes": "16 11",
    "Nuts&Seeds": "12 16", "Oils&Fats": "04 01", "VegetableOils": "04", "BakingIngredients": "18 19 20 04 02 01 12 14",
    "Fish&Seafood": "15", "Herbs&Spices": "02 11 04 06", "Pastries,Breads&Rolls": "18",
    "Sauces&Dressings": "06 04 11", "Spreads": "16 19 04 12 01 09",
}


def stem(word):
    word = word.lower()
    for ending, replacement in (("ies", "y"), ("oes", "o"), ("ches", "ch"), ("shes", "sh"), ("sses", "ss")):
        if word.endswith(ending) and len(word) > 4:
            return word[: -len(ending)] + replacement
    if word.endswith("s") and not word.endswith("ss") and len(word) > 3:
        return word[:-1]
    return word


def words(text):
    return [stem(w) for w in re.findall(r"[a-z0-9]+", text.lower().replace("’", "'").replace("'", ""))]


def read_reference():
    foods = {}
    for line in (REFERENCE / "usda-sr24-energy.tsv").read_text(encoding="utf-8").splitlines()[1:]:
        ndb, description, kcal = line.split("\t")
        foods[ndb] = {"description": description, "kcal": float(kcal), "measures": []}
    for line in (REFERENCE / "usda-sr24-measures.tsv").read_text(encoding="utf-8").splitlines()[1:]:
        ndb, description, amount, measure, grams = line.split("\t")
        food = foods.setdefault(ndb, {"description": description, "kcal": None, "measures": []})
        food["measures"].append((decimal.Decimal(amount), measure, decimal.Decimal(grams)))
    return foods


def records():
    catalogue = foodlist.read_catalogue()
    lines = foodlist.read_lines(foodlist.FOODS)
    for category in catalogue:
        for index in range(category.first, category.last + 1):
            name, portion, kcal, _ = foodlist.split_record(lines[index], category)
            yield index, category.label, name, portion, int(kcal.split()[0])


# Forms of a food that a record is not, unless its name says so.
UNLIKELY = {"mix", "dry", "concentrate", "dehydrated", "powder", "baby", "infant", "toddler", "frozen", "canned",
            "juice", "imitation", "substitute", "uncooked", "unprepared"}


def score(record_words, food, groups, kcal, ndb):
    if "words" not in food:
        food["words"] = words(food["description"])
        food["first"] = words(food["description"].split(",")[0])
    description = food["words"]
    if not record_words:
        return 0
    found = sum(1 for w in record_words if w in description)
    value = found / len(record_words) * 10 - 0.15 * len(set(description) - set(record_words))
    value -= 1.5 * len((set(description) & UNLIKELY) - set(record_words))
    first = food["first"]
    value += 2 * sum(1 for w in record_words if w in first) / len(record_words)
    if ndb[:2] in groups:
        value += 3 - 0.3 * groups.index(ndb[:2])
    if food["kcal"] is not None and kcal is not None:
        far = abs(food["kcal"] - kcal) / max(kcal, 20)
        value -= min(far, 2) * 4
    if "raw" in description:
        value += 0.5
    return value


def propose(categories):
    """For each record: the best candidate as a row of servings_map.tsv, marked ok when its energy is
    within 5% and it holds every word of the name, else ?; then the next candidates, to review."""
    foods = {ndb: f for ndb, f in read_reference().items() if f["measures"] and f["kcal"] is not None}
    for index, label, name, portion, kcal in records():
        if (categories and label not in categories) or portion != "100g":
            continue
        groups = GROUPS[label].split()
        record_words = words(name)
        ranked = sorted(foods.items(), key=lambda item: -score(record_words, item[1], groups, kcal, item[0]))[:4]
        ndb, food = ranked[0]
        close = abs(food["kcal"] - kcal) <= max(0.05 * kcal, 5)
        complete = all(w in food["words"] for w in record_words)
        print(f"{index}\t{name}\t{ndb}\t\t\t\t#{'ok' if close and complete else '?'} {label} {kcal} | "
              f"{food['kcal']:.0f} {food['description'][:60]}")
        for ndb, food in ranked[1:]:
            print(f"#\t\t{ndb}\t{food['kcal']:.0f} {food['description'][:70]}")



# Pack sizes that SR24 does not measure: the serving, its amount in ml, and the size it assumes.
PACKS = {
    "can330": ("can", "330", "pack: can of 330 ml"),
    "can250": ("can", "250", "pack: can of 250 ml"),
    "can355": ("can", "354.9", "pack: can of 12 US fl oz, 355 ml"),
    "bottle330": ("bottle", "330", "pack: bottle of 330 ml"),
    "bottle500": ("bottle", "500", "pack: bottle of 500 ml"),
    "bottle750": ("bottle", "750", "pack: bottle of 750 ml"),
    "glass250": ("glass", "250", "pack: glass of 250 ml"),
    "glass200": ("glass", "200", "pack: glass of 200 ml"),
    "glass150": ("glass", "150", "pack: standard glass of wine, 150 ml"),
    "glass75": ("glass", "75", "pack: glass of fortified or dessert wine, 75 ml"),
    "glass": ("glass", "150", "pack: glass of 150 ml"),
    "short": ("glass", "100", "pack: short mixed drink of 100 ml"),
    "tall": ("glass", "250", "pack: tall mixed drink of 250 ml"),
    "espresso": ("shot", "30", "pack: single espresso of 30 ml"),
    "can473": ("can", "473", "pack: can of 16 US fl oz, 473 ml"),
    "pint": ("pint", "568.3", "pack: imperial pint of 568 ml, as beer and cider are served"),
    "shot": ("shot", "44.4", "pack: shot of 1.5 US fl oz, 44 ml"),
    "mug": ("mug", "350", "pack: mug of 350 ml"),
    "cup": ("cup", "236.6", "pack: cup of 8 US fl oz, 236.6 ml"),
    "tbsp": ("tbsp", "14.8", "pack: tablespoon of 1/2 US fl oz, 14.8 ml"),
    "tsp": ("tsp", "4.9", "pack: teaspoon of 1/6 US fl oz, 4.9 ml"),
}
# Pack sizes of records per 100 g: the serving, its amount in g, and the size it assumes.
SOLID_PACKS = {
    "bag28": ("bag", "28.35", "pack: snack bag of 1 oz, 28 g"),
    "pasta56": ("serving", "56", "pack: serving of 2 oz (56 g) of dry pasta, as labels state"),
    "ramen85": ("packet", "85", "pack: packet of instant noodles of 3 oz (85 g)"),
    "digestive15": ("biscuit", "15", "pack: digestive biscuit of 15 g"),
    "pasty227": ("piece", "227", "pack: pasty of 227 g"),
    "sausageroll103": ("piece", "103", "pack: sausage roll of 103 g"),
}
# The packs of a category's records per 100 ml, unless servings_map.tsv names others.
CATEGORY_PACKS = {
    "Soda&SoftDrinks": "can330 bottle500 glass250 cup",
    "Beer": "bottle330 can330 pint",
    "Wine": "glass150 bottle750",
    "(Fruit)Juices": "glass250 cup",
    "Non-AlcoholicDrinks&Beverages": "cup mug glass250",
    "AlcoholicDrinks&Beverages": "shot",
    "Milk&DairyProducts": "cup glass250 tbsp",
    "Yogurt": "glass250 cup",
    "VegetableOils": "tbsp tsp cup",
    "Oils&Fats": "tbsp tsp",
    "Sauces&Dressings": "tbsp tsp cup",
    "Herbs&Spices": "tbsp tsp",
    "BakingIngredients": "tbsp tsp cup",
}
VOLUMES = {"cup": CUP_ML, "tbsp": TBSP_ML, "tsp": TSP_ML}
QUALIFIERS = {"sliced": "sliced", "slices": "sliced", "slice": "sliced", "chopped": "chopped", "diced": "diced",
              "shredded": "shredded", "mashed": "mashed", "cubes": "cubed", "cubed": "cubed", "grated": "grated",
              "crumbled": "crumbled", "halves": "halves", "pieces": "pieces", "whole": "whole", "melted": "melted",
              "pureed": "pureed", "crushed": "crushed", "pitted": "pitted", "cooked": "cooked", "packed": "packed",
              "ground": "ground", "balls": "balls", "sections": "sections", "florets": "florets", "flakes": "flakes",
              "kernels": "kernels", "dry": "dry", "uncooked": "uncooked", "raw": "raw", "thin": "thin",
              "large": "large", "medium": "medium", "small": "small", "thick": "thick"}
PIECES = {"bar", "slice", "cookie", "piece", "cracker", "biscuit", "muffin", "roll", "bun", "pancake", "waffle",
          "sandwich", "burger", "taco", "burrito", "patty", "link", "stick", "packet", "pastry", "doughnut", "bag", "cube"}
SIZE_QUALIFIERS = {"large", "medium", "small", "thin", "thick"}
HEAD_SYNONYMS = {"tablespoon": "tbsp", "teaspoon": "tsp", "jigger": "shot", "slices": "slice", "pieces": "piece",
                 "cakes": "cake", "biscuits": "biscuit", "strips": "strip", "nlea": "serving", "unit": "piece",
                 "item": "piece", "links": "link", "cookies": "cookie", "crackers": "cracker", "wafers": "piece",
                 "wafer": "piece", "chips": "piece", "chip": "piece", "patties": "patty", "sticks": "stick",
                 "tbs": "tbsp", "tortillas": "tortilla", "rings": "piece", "ring": "piece", "order": "serving",
                 "half": "piece", "berries": "piece", "pancakes": "pancake", "waffles": "waffle", "rolls": "roll",
                 "muffins": "muffin", "bars": "bar", "leaves": "leaf", "stalks": "stalk", "spears": "spear",
                 "cloves": "clove", "sprigs": "sprig", "pods": "pod", "sheets": "sheet", "cubes": "cube",
                 "squares": "square", "nuggets": "nugget", "wings": "wing", "drumsticks": "drumstick",
                 "fillets": "fillet", "wedges": "wedge", "heads": "head", "ears": "ear", "florets": "floret",
                 "kernels": "kernel", "nuts": "nut", "portion": "portion", "packet": "packet", "pouch": "packet",
                 "tbsps": "tbsp", "tsps": "tsp", "package": "packet", "corndog": "piece", "cruller": "doughnut",
                 "shell": "piece", "hotdog": "piece", "frankfurter": "piece", "cupcake": "piece", "crepe": "piece",
                 "brownie": "piece", "egg": "piece", "roll": "roll", "bagel": "bagel", "pretzel": "piece"}
SKIPPED = re.compile(r"\b(?:yields?|jar|recipe|refuse|raw pr|skin only|not eaten|gallon|quart|cubic|"
                     r"lb|oz|g|grams|ml|liter|dash|pinch|drop|bunch|loaf|container|pie crust|crust)\b")
FL_OZ = re.compile(r"([0-9]+(?:\.[0-9]+)?) ?(?:fl|lf) ?oz")


def serving_of(measure, own_words):
    """(serving words, US fl oz the measure states or None) of an SR24 measure, or None to leave it."""
    text = measure.lower().replace("tablespoon", "tbsp").replace("teaspoon", "tsp")
    if re.search(r"\byields?\b|\byield from\b", text):
        return None  # what a larger amount yields, not a serving
    if re.match(r"(?:fl oz|oz|lb)\b", text):
        return None  # "12 fl oz cup": an amount in a fixed unit
    if re.search(r"\bminiature\b|\bmini\b|fun size|snack size|\bbites?\b", text):
        return None  # the small pack of a food sold by the bar or piece
    fl_oz = FL_OZ.search(text)
    fl_oz = decimal.Decimal(fl_oz.group(1)) if fl_oz else None
    text = re.sub(r"\([^)]*\)", " ", text)
    text = re.sub(r"[0-9.]+ ?(?:oz|ounces?)\b", " ", text)  # "serving 2.05 oz bar": the size, said already
    text = re.sub(r"excluding refuse|without refuse|with refuse|fl oz|lf oz|[0-9./-]+\"?", " ", text)
    if text.strip() in ("oz", "fl oz", "lb", "fluid ounce") or SKIPPED.search(text):
        return None
    tokens = [t for t in re.findall(r"[a-z]+", text) if t not in ("of", "a", "an", "each", "nfs", "size", "serving")
              or t == "serving"]
    if not tokens:
        return None
    if tokens[0] == "fluid":
        return None
    if tokens[0] in ("extra", "very") and len(tokens) > 1 and tokens[1] in ("large", "small"):
        if tokens[1] == "small" or tokens[0] == "very":
            return None
        head, rest = "extra large", tokens[2:]
    else:
        head, rest = HEAD_SYNONYMS.get(tokens[0], tokens[0]), tokens[1:]
        named = [HEAD_SYNONYMS.get(t, t) for t in rest if HEAD_SYNONYMS.get(t, t) in PIECES]
        if head == "serving" and named:
            head, rest = named[0], []
        if stem(head) in own_words and any(t in ("mini", "miniature", "hole", "holes", "bite", "bites") for t in rest):
            return None
        if stem(head) in own_words or head in ("fruit", "whole"):
            # the food's own name ("1 apricot", "potato medium"): a size if one follows, else a piece
            sizes = [t for t in rest if t in ("small", "medium", "large")]
            whole = head in ("pizza", "pie", "cake", "loaf", "melon", "roast", "pheasant", "quail", "squab", "duck",
                             "goose", "hen", "chicken", "turkey", "rabbit", "fowl", "guinea")
            head, rest = (sizes[0], []) if sizes else ("whole" if whole else "piece", [])
        elif head in ("small", "medium", "large") and rest and (stem(rest[0]) in own_words):
            rest = []
    if head not in check_servings.PLAUSIBLE:
        return None
    qualifier = ""
    if head in ("cup", "tbsp", "tsp"):
        qualifier = next((QUALIFIERS[t] for t in rest if t in QUALIFIERS and t not in SIZE_QUALIFIERS), "")
    elif head == "slice":
        qualifier = next((t for t in rest if t in SIZE_QUALIFIERS), "")
    serving = f"{head} {qualifier}".strip()
    return serving, fl_oz


def density_of(food, liquid_density):
    """g per ml of a liquid: its kind's in densities.tsv, else by SR24's own fl oz or cup measure, else 1."""
    if liquid_density is not None:
        return liquid_density
    for amount, measure, grams in food["measures"]:
        if measure.lower().strip() in ("fl oz", "fluid ounce"):
            return grams / amount / FL_OZ_ML
    for amount, measure, grams in food["measures"]:
        if measure.lower().strip() == "cup":
            return grams / amount / CUP_ML
    return decimal.Decimal(1)


def rounded(value):
    value = decimal.Decimal(value)
    places = decimal.Decimal("0.1") if value >= 10 else decimal.Decimal("0.01")
    text = str(value.quantize(places, rounding=decimal.ROUND_HALF_UP))
    return text.rstrip("0").rstrip(".") if "." in text else text


def servings_from_sr24(ndb, food, name, portion, liquid_density, keep, note):
    unit = "g" if portion == "100g" else "ml"
    own_words = set(words(name)) | set(words(food["description"].split(",")[0]))
    found = []
    seen = set()
    for amount, measure, grams in food["measures"]:
        result = serving_of(measure, own_words)
        if result is None or amount <= 0:
            continue
        serving, fl_oz = result
        head = check_servings.head_word(serving)[0]
        if unit == "g" and head in VOLUMES and fl_oz is not None and fl_oz * FL_OZ_ML != VOLUMES[head] * amount \
                and abs(fl_oz * FL_OZ_ML - VOLUMES[head] * amount) > 1:
            continue  # "cup (4 fl oz)": a container of half a cup, not a cup
        if unit == "ml":
            if head in VOLUMES:
                if serving != head or (fl_oz is not None and fl_oz * FL_OZ_ML != VOLUMES[head] * amount
                                       and abs(fl_oz * FL_OZ_ML - VOLUMES[head] * amount) > 1):
                    continue
                value = VOLUMES[head]
            elif fl_oz is not None:
                value = fl_oz * FL_OZ_ML / amount
            else:
                value = grams / amount / density_of(food, liquid_density)
        elif amount < 1 and measure.lower().startswith("breast"):
            value = grams  # SR24's half breast is what is served as one breast
        else:
            value = grams / amount
        if serving == "piece" and unit == "g" and value > 500:
            serving = head = "whole"  # a pineapple, a durian: the whole of it
        if keep and serving not in keep and head not in keep:
            continue
        if serving in seen:
            continue
        bounds = check_servings.PLAUSIBLE[head][0 if unit == "g" else 1]
        value = decimal.Decimal(rounded(value))
        if re.search(r"package|bag|box", measure.lower()) and value > 120:
            continue  # a package of 11 oz is shared, not eaten as one
        if bounds is None or not bounds[0] <= value <= bounds[1]:
            continue
        seen.add(serving)
        source = f"SR24 {ndb} {amount.normalize():f} {measure}" if amount != 1 else f"SR24 {ndb} {measure}"
        source = source.replace("\t", " ")
        if note:
            source += f" ({note})"
        found.append((serving, value, unit, source))
    if unit == "g":
        for amount, measure, grams in food["measures"]:
            text = measure.lower()
            # a measured half cup is half of the food's own cup; a piece of a cut cake or pie is a slice
            if "cup" not in seen and re.search(r"\b1/2 cup\b", text) and "fl oz" not in text \
                    and "to make" not in text and not SKIPPED.search(
                    re.sub(r"\([^)]*\)|1/2 cup|serving|portion|amount to make", " ", text)):
                add = ("cup", decimal.Decimal(rounded(grams / amount * 2)))
            elif "slice" not in seen and re.match(r"piece \(1/[0-9]+ of", text):
                add = ("slice", decimal.Decimal(rounded(grams / amount)))
            else:
                continue
            bounds = check_servings.PLAUSIBLE[add[0]][0]
            if bounds[0] <= add[1] <= bounds[1]:
                seen.add(add[0])
                how = "twice its 1/2 cup" if add[0] == "cup" else "its piece"
                found.append((add[0], add[1], unit, f"SR24 {ndb} {how}, {measure}" + (f" ({note})" if note else "")))
    return found


def read_map():
    rows = []
    for number, line in enumerate(MAP.read_text(encoding="utf-8").splitlines(), start=1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t") + [""] * 6
        index, food, ndb, keep, packs, note = fields[:6]
        rows.append((int(index), food, ndb, keep, packs, note))
    return rows


def liquid_densities():
    densities = foodlist.read_densities()
    return {(l.category, l.name): densities[l.kind] for l in foodlist.read_liquids()}


def write():
    foods = read_reference()
    by_index = {index: (label, name, portion) for index, label, name, portion, _ in records()}
    liquids = liquid_densities()
    lines = [line for line in check_servings.SERVINGS.read_text(encoding="utf-8").splitlines() if line.startswith("#")]
    for index, food, ndb, keep, packs, note in read_map():
        label, name, portion = by_index[index]
        if name != food:
            sys.exit(f"{MAP}: record {index} is {name!r}, not {food!r}")
        rows = []
        if ndb != "-":
            keep_set = set(w.strip() for w in keep.split(",") if w.strip())
            rows = servings_from_sr24(ndb, foods[ndb], name, portion, liquids.get((label, name)), keep_set, note)
        if portion == "100ml":
            pack_names = CATEGORY_PACKS.get(label, "") if packs == "" else ("" if packs == "-" else packs)
            for pack in pack_names.split():
                serving, amount, source = PACKS[pack]
                if all(r[0] != serving for r in rows):
                    rows.append((serving, decimal.Decimal(amount), "ml", source))
        elif packs not in ("", "-"):
            for pack in packs.split():
                serving, amount, source = SOLID_PACKS[pack]
                if all(r[0] != serving for r in rows):
                    rows.append((serving, decimal.Decimal(amount), "g", source))
        for serving, amount, unit, source in rows:
            lines.append(f"{index}\t{name}\t{serving}\t{amount}\t{unit}\t{source}")
    check_servings.SERVINGS.write_text("\n".join(lines) + "\n", encoding="utf-8")


def figures():
    """A Markdown table of the records with servings, by category; needs servings.tsv only."""
    servings = check_servings.load()
    catalogue = foodlist.read_catalogue()
    with_servings = {s.index for s in servings}
    sources = collections.Counter("pack" if s.source.startswith("pack:") else "SR24, another food's" if " (as " in s.source
                                  else "SR24" for s in servings)
    total = sum(c.count for c in catalogue)
    print(f"{len(with_servings)} of {total} records ({100 * len(with_servings) / total:.1f}%) have servings; "
          f"{len(servings)} servings: " + ", ".join(f"{n} {k}" for k, n in sources.most_common()) + ".\n")
    print("| Category | Records | With servings | Share |")
    print("|---|---:|---:|---:|")
    for c in catalogue:
        n = sum(1 for i in range(c.first, c.last + 1) if i in with_servings)
        print(f"| {c.label} | {c.count} | {n} | {100 * n / c.count:.0f}% |")


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "propose":
        propose(set(sys.argv[2:]))
    elif sys.argv[1:] == ["write"]:
        write()
    elif sys.argv[1:] == ["figures"]:
        figures()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
