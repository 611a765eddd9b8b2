#!/usr/bin/env python3
"""Writes the Python module's catalogue from food_data/catalogue.tsv, the source the table is built from.

    gen_catalogue.py CATALOGUE_TSV VERSION OUTPUT_PY
"""

import pathlib
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    catalogue_path, version, output = pathlib.Path(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3])
    sys.path.insert(0, str(catalogue_path.parent))
    import foodlist  # the reader the table's generator uses, beside the catalogue

    rows = "".join(
        f"    ({c.label!r}, {c.first}, {c.last}, {c.portions['100g']}, {c.portions['100ml']}),\n"
        for c in foodlist.read_catalogue(catalogue_path))
    output.write_text(
        "# Generated from food_data/catalogue.tsv by bindings/python/gen_catalogue.py: edit the catalogue.\n"
        f"VERSION = {version!r}\n\n"
        "# label, first index, last index, number of 100g records, number of 100ml records; in table order\n"
        f"CATEGORIES = (\n{rows})\n",
        encoding="utf-8")


if __name__ == "__main__":
    main()
