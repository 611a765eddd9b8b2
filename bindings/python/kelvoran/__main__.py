"""python3 -m kelvoran: the kelvoran command's common jobs, answered by this module.

Records are written as JSON Lines in the command's --json form, or with --raw as the library gives them;
find and filter are the library's own searches, as the command's --exact gives them, and search is the
ranked search that the command's find does by default. Exit status as for the command:
0 when something was found, 1 when nothing was (a message on stderr says what), 2 for a usage error.
"""

import argparse
import json
import os
import sys

import kelvoran

EPILOG = """\
examples:
  python3 -m kelvoran get 0 1043
  python3 -m kelvoran find apple --from 100 --limit 3
  python3 -m kelvoran search cake carrot --limit 3
  python3 -m kelvoran filter juice apple --raw
  python3 -m kelvoran categories

The kelvoran command (Debian package kelvoran) does more with the same library: a search that ignores
accents and takes every apostrophe as one, aligned tables, CSV and TSV, amounts of food, batches.
"""


def record_json(record):
    return {"index": record.index, "category": record.category, "food": record.food,
            "portion": record.portion, "kcal": record.kcal, "kJ": record.kj}


def category_json(category):
    return {"category": category.label, "first": category.first, "last": category.last,
            "records": category.count, "100g": category.gram_portions, "100ml": category.millilitre_portions}


def write_json(value):
    print(json.dumps(value, ensure_ascii=False, separators=(",", ":")))


def write_record(record, raw, answer_form):
    """A record as JSON, or with raw as the library's answer: the record, or "<index>-<record>"."""
    if not raw:
        write_json(record_json(record))
    elif answer_form:
        print(f"{record.index}-{record}")
    else:
        print(record)


def count(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"must be 1 or more: {text!r}")
    return value


def parser():
    main = argparse.ArgumentParser(
        prog="python3 -m kelvoran", description="Look up foods and their energy per 100 g or 100 ml.",
        epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    main.add_argument("--version", action="version", version=f"kelvoran {kelvoran.__version__}")
    commands = main.add_subparsers(dest="command", required=True, metavar="COMMAND")

    get = commands.add_parser("get", help="the records at the indices")
    get.add_argument("indices", nargs="+", type=int, metavar="INDEX",
                     help=f"0 to {kelvoran.FOOD_COUNT - 1}")

    find = commands.add_parser("find", help="every record that contains TEXT, letter case ignored")
    find.add_argument("text", metavar="TEXT")
    filter_ = commands.add_parser("filter", help="every record that contains every TERM")
    filter_.add_argument("terms", nargs="+", metavar="TERM")
    ranked = commands.add_parser("search", help="the records that WORDS most likely mean, best first")
    ranked.add_argument("words", nargs="+", metavar="WORD")
    ranked.add_argument("-n", "--limit", type=count, metavar="N", help="at most N records")
    for search in (find, filter_):
        search.add_argument("-s", "--from", dest="start", type=int, default=0, metavar="N",
                            help="start at index N")
        search.add_argument("-n", "--limit", type=count, metavar="N", help="at most N records")
    for answers in (get, find, filter_, ranked):
        answers.add_argument("--raw", action="store_true", help="the library's own answers, not JSON")

    commands.add_parser("categories", help="the food categories, with first and last index")
    return main


def main(arguments=None):
    arguments_parser = parser()
    options = arguments_parser.parse_args(arguments)
    try:
        return answer(options, arguments_parser)
    except BrokenPipeError:  # the reader went away, as in `python3 -m kelvoran find e | head`: end quietly
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 0


def answer(options, arguments_parser):
    if options.command == "categories":
        for category in kelvoran.categories():
            write_json(category_json(category))
        return 0

    if options.command == "get":
        status = 0
        for index in options.indices:
            try:
                record = kelvoran.get(index)
            except IndexError as error:
                print(f"kelvoran: {error}", file=sys.stderr)
                status = 1
                continue
            write_record(record, options.raw, answer_form=False)
        return status

    if options.command == "search":
        return answer_search(options, arguments_parser)

    try:
        if options.command == "find":
            records, asked = kelvoran.find_all(options.text, options.start), f"no food contains {options.text!r}"
        else:
            records, asked = kelvoran.filter_all(options.terms, options.start), "no food contains every term"
    except ValueError as error:
        arguments_parser.error(str(error))  # exits with status 2
    found = 0
    for record in records:
        if options.limit is not None and found >= options.limit:
            break
        write_record(record, options.raw, answer_form=True)
        found += 1
    if not found:
        print(f"kelvoran: {asked}", file=sys.stderr)
        return 1
    return 0


def answer_search(options, arguments_parser):
    """The ranked search's records; a note on stderr names the words no record holds."""
    text = " ".join(options.words)
    try:
        records = kelvoran.search(text, options.limit)
    except ValueError as error:
        arguments_parser.error(str(error))
    if records.unknown_words:
        print(f"kelvoran: no food holds {' '.join(records.unknown_words)!r}", file=sys.stderr)
    for record in records:
        write_record(record, options.raw, answer_form=False)
    if not records:
        print(f"kelvoran: no food matches {text!r}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
