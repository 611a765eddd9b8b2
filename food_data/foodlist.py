"""Reading the food list and its catalogue, shared by the checker and the generator."""

import decimal
import hashlib
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
FOODS = HERE / "foods.txt"
CATALOGUE = HERE / "catalogue.tsv"
FIXED = HERE / "fixed_records.tsv"
DENSITIES = HERE / "densities.tsv"
LIQUIDS = HERE / "liquids.tsv"
EDITIONS = HERE / "editions.tsv"
CHANGED = HERE / "changed_records.tsv"

ENCODING = "cp1252"
FIGURE = r"(0|[1-9][0-9]{0,3})"
KCAL_FIELD = re.compile(rf"^{FIGURE} cal$")
KJ_FIELD = re.compile(rf"^{FIGURE} kJ$")
PORTIONS = ("100g", "100ml")


class Category:
    def __init__(self, number, label, first, last, grams, millilitres):
        self.number = number
        self.label = label
        self.first = first
        self.last = last
        self.portions = {"100g": grams, "100ml": millilitres}

    @property
    def count(self):
        return self.last - self.first + 1


def _numbered_rows(path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if line and not line.startswith("#"):
            yield number, line.split("\t")


def _rows(path):
    for _, fields in _numbered_rows(path):
        yield fields


def read_catalogue(path=CATALOGUE):
    return [
        Category(number, label, int(first), int(last), int(grams), int(ml))
        for number, (label, first, last, grams, ml) in enumerate(_rows(path), start=1)
    ]


def read_fixed(path=FIXED):
    return {int(index): record for index, record in _rows(path)}


class Liquid:
    """A 100ml record's figure per 100 g and the kind of liquid whose density converts it."""

    def __init__(self, line, category, name, kcal_per_100g, reference, kind, note):
        self.line = line
        self.category = category
        self.name = name
        self.kcal_per_100g = kcal_per_100g
        self.reference = reference
        self.kind = kind
        self.held = note.startswith("held")


def read_densities(path=DENSITIES):
    """Kind of liquid: density in g per ml, as an exact decimal. ValueError names a malformed line."""
    densities = {}
    for line, fields in _numbered_rows(path):
        try:
            densities[fields[0]] = decimal.Decimal(fields[1])
        except (IndexError, decimal.InvalidOperation):
            raise ValueError(f"{path}:{line}: expected a kind, a tab and a density") from None
    return densities


def read_liquids(path=LIQUIDS):
    """The liquids' rows. ValueError names a malformed line."""
    liquids = []
    for line, fields in _numbered_rows(path):
        if len(fields) not in (5, 6) or not fields[2].isdigit():
            raise ValueError(f"{path}:{line}: expected category, food, kcal per 100 g, SR24 number, kind"
                             " and an optional note, separated by tabs")
        category, name, kcal, reference, kind, *note = fields
        liquids.append(Liquid(line, category, name, int(kcal), reference, kind, "".join(note)))
    return liquids


def kcal_per_100ml(kcal_per_100g, density):
    """The figure per 100 g times the density, rounded to the nearest whole number, halves up."""
    return int((kcal_per_100g * density).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP))


def read_lines(path):
    """The list's lines, exactly as written (no line-end, no trimming)."""
    return pathlib.Path(path).read_text(encoding="utf-8").split("\n")[:-1]


def energy_kj(kcal):
    return (kcal * 42 + 5) // 10


def label_of(record, catalogue):
    """All catalogue labels that, followed by a comma, begin the record."""
    return [c for c in catalogue if record.startswith(c.label + ",")]


def split_record(record, category):
    """(name, portion, kcal field, kJ field) of a record that begins with the category's label."""
    rest = record[len(category.label) + 1:]
    parts = rest.rsplit(",", 3)
    if len(parts) != 4:
        return None
    return tuple(parts)


def order_key(name):
    """Food names sort ignoring case, accents as base letters, ’ as the ASCII apostrophe."""
    folded = name.lower().replace("’", "'")
    for accented, base in (("â", "a"), ("ä", "a"), ("é", "e"), ("ö", "o")):
        folded = folded.replace(accented, base)
    return folded.encode("ascii", "replace")


class Edition:
    def __init__(self, line, number, sha256):
        self.line = line
        self.number = number
        self.sha256 = sha256


class ChangedRecord:
    """A record that an edition changed: its index, the record before and the record after."""

    def __init__(self, line, edition, index, before, after):
        self.line = line
        self.edition = edition
        self.index = index
        self.before = before
        self.after = after


def _headed_rows(path, columns):
    """The rows after the header line, which must name the columns. ValueError names a bad line."""
    rows = _numbered_rows(path)
    line, header = next(rows, (0, None))
    if header is None or tuple(header[:len(columns)]) != columns:
        raise ValueError(f"{path}:{line}: the first line after the comments must be the header "
                         + "\t".join(columns))
    yield from rows


def read_editions(path=EDITIONS):
    """The editions, in the order written. ValueError names a malformed line."""
    editions = []
    for line, fields in _headed_rows(path, ("edition", "sha256")):
        if len(fields) < 2 or not fields[0].isdigit() or not re.fullmatch("[0-9a-f]{64}", fields[1]):
            raise ValueError(f"{path}:{line}: expected an edition number, a tab and a SHA-256 in hex")
        editions.append(Edition(line, int(fields[0]), fields[1]))
    return editions


def read_changed(path=CHANGED):
    """The changed records' rows. ValueError names a malformed line."""
    changed = []
    for line, fields in _headed_rows(path, ("edition", "index", "before", "after")):
        if len(fields) != 4 or not fields[0].isdigit() or not fields[1].isdigit():
            raise ValueError(f"{path}:{line}: expected edition, index, record before and record after,"
                             " separated by tabs")
        changed.append(ChangedRecord(line, int(fields[0]), int(fields[1]), fields[2], fields[3]))
    return changed


def list_sha256(lines):
    """The SHA-256 of a list as foods.txt holds it: UTF-8, each line ending in a line feed."""
    return hashlib.sha256("".join(line + "\n" for line in lines).encode("utf-8")).hexdigest()
