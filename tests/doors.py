#!/usr/bin/env python3
"""Every door answers the shared tables alike: the C++ (web/test/native_answers.cpp), the host
interface called as C (ctypes, call by call), the Python module, the kelvoran command and, with
--doors ...,wasm, the WebAssembly module through the npm package in node. Each door answers every
query of tests/data/search_queries.tsv, everyday_queries.tsv and search_rules.tsv (the ranked search
over whole records), every meal of tests/data/meals.tsv and every row of tests/data/amounts.tsv (an
amount for a record as get --amount reads it, an item, a line of items); their answers are compared field by field (the rows in
order, whether each only contains the text, each row's spans, the unknown words, how each word was read,
the corrections, whether the best rows hold only some of the food words; each meal item's record or problem, energy and conversion, the total; each amount's
problem, size and energy), for every field a door gives, against the C++'s. The WebAssembly module
reads its servings table (kelvoran_servings.tsv) as the package's node entry loads it by default.

    doors.py --doors cpp,c,python,command[,wasm]

Where each door is: KELVORAN_NATIVE_ANSWERS (the C++ helper), KELVORAN_LIBRARY and
KELVORAN_SEARCH_LIBRARY with PYTHONPATH (the Python module and the libraries it loads),
KELVORAN_COMMAND, KELVORAN_PACKAGE (the built npm package).
"""

import argparse
import ctypes
import json
import os
import subprocess
import sys
import tempfile

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")


def rows(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as table:
        lines = [line.rstrip("\n").split("\t") for line in table if line.strip() and not line.startswith("#")]
    return lines[1:] if lines and lines[0][0] == "kind" else lines  # the query tables name their columns


def cases():
    queries = []
    for name in ("search_queries.tsv", "everyday_queries.tsv"):
        queries += [row[1] for row in rows(name)]
    queries += [row[1] for row in rows("search_rules.tsv")[1:]]  # past its header
    meals = [row[0].split(";") for row in rows("meals.tsv")]
    amounts = [(row[0], row[1], int(row[2]) if row[0] == "amount" else None) for row in rows("amounts.tsv")]
    return list(dict.fromkeys(queries)), meals, amounts


def hex_of(text):
    return text.encode("utf-16-be", "surrogatepass").hex()


def text_of(hex_text):
    return bytes.fromhex(hex_text).decode("utf-16-be", "surrogatepass")


def summed_view(items):
    """A meal's items as the command shows them: only those summed, each [index, kcal, kJ, note]."""
    return [[index, kcal, kj, note] for index, problem, kcal, kj, note in items if not problem]


def meal_view(answer):
    """A meal as the C++ helper answers it: its items, those summed, the total."""
    items = [[index if not problem else None, problem, kcal, kj, note] for index, problem, kcal, kj, note in answer["items"]]
    return {"items": items, "summed": summed_view(items), "kcal": answer["kcal"], "kJ": answer["kJ"],
            "missing": answer["missing"]}


def cpp_door(queries, meals, amounts, interface):
    lines = [f"rank 0 {hex_of(q)}" for q in queries] + [f"meal 0 {hex_of(';'.join(m))}" for m in meals]
    lines += [f"amount {index} {hex_of(text)}" if kind == "amount" else f"{'meal' if kind == 'item' else 'line'} 0 {hex_of(text)}"
              for kind, text, index in amounts]
    output = subprocess.run([os.environ["KELVORAN_NATIVE_ANSWERS"]], input="\n".join(lines) + "\n",
                            capture_output=True, text=True, check=True).stdout.splitlines()
    searches = []
    for line in output[:len(queries)]:
        answer = json.loads(line)
        unknown = text_of(answer["unknown"])
        searches.append({
            "indices": answer["indices"],
            "contains": answer["contains"],
            "spans": [sorted([s[i], s[i + 1]] for i in range(0, len(s), 2) if s[i] < s[i + 1]) for s in answer["spans"]],
            "unknown": unknown.split("\n")[:-1],
            "words": [[text_of(t), interface.MATCH_NAMES[m], text_of(r)] for t, m, r in answer["words"]],
            "corrections": [[text_of(t), text_of(r)] for t, r in answer["corrections"]],
            "some_words": answer["some_words"],
        })
    meal_answers = [meal_view(json.loads(line)) for line in output[len(queries):len(queries) + len(meals)]]
    amount_answers = []
    for (kind, _, _), line in zip(amounts, output[len(queries) + len(meals):]):
        answer = json.loads(line)
        amount_answers.append(answer if kind == "amount" else meal_view(answer))
    return searches, meal_answers, amount_answers


def c_door(queries, meals, amounts, kelvoran):
    """The host interface called function by function, as a C host calls it."""
    library, k = kelvoran._search_library, kelvoran._interface

    def call_answer(function, *arguments):
        handle = ctypes.c_void_p()
        code = function(*arguments, ctypes.byref(handle))
        assert code >= 0, code
        return handle

    def number(handle, list_, item, field):
        value = ctypes.c_int64()
        assert library.KelvoranAnswerNumber(handle, list_, item, field, ctypes.byref(value)) == 0
        return value.value

    def text(handle, list_, item, field):
        needed = library.KelvoranAnswerText(handle, list_, item, field, None, 0)
        out = (ctypes.c_uint16 * (needed + 1))()
        library.KelvoranAnswerText(handle, list_, item, field, out, needed + 1)
        return bytes(out)[:2 * needed].decode("utf-16-le", "surrogatepass")

    def ints(handle, list_, item, field):
        needed = library.KelvoranAnswerInts(handle, list_, item, field, None, 0)
        out = (ctypes.c_int32 * max(needed, 1))()
        library.KelvoranAnswerInts(handle, list_, item, field, out, needed)
        return out[:needed]

    def units(value):
        data = value.encode("utf-16-le", "surrogatepass")
        return (ctypes.c_uint16 * max(len(data) // 2, 1)).from_buffer_copy(data or b"\0\0"), len(data) // 2

    searches = []
    for query in queries:
        handle = call_answer(library.KelvoranSearch, *units(query), k.FIELD_RECORD, 0, 0, -1, k.COUNT_TOTAL)
        count = library.KelvoranAnswerCount(handle, k.LIST_ROWS)
        spans = []
        for row in range(count):
            flat = ints(handle, k.LIST_ROWS, row, k.ROW_SPANS)
            spans.append([[flat[i], flat[i + 1]] for i in range(0, len(flat), 2)])
        searches.append({
            "indices": [number(handle, k.LIST_ROWS, row, k.ROW_INDEX) for row in range(count)],
            "contains": [number(handle, k.LIST_ROWS, row, k.ROW_CONTAINS_ONLY) for row in range(count)],
            "spans": spans,
            "unknown": [text(handle, k.LIST_UNKNOWN_WORDS, i, k.WORD_TYPED)
                        for i in range(library.KelvoranAnswerCount(handle, k.LIST_UNKNOWN_WORDS))],
            "words": [[text(handle, k.LIST_WORDS, i, k.WORD_TYPED), k.MATCH_NAMES[number(handle, k.LIST_WORDS, i, k.WORD_MATCH)],
                       text(handle, k.LIST_WORDS, i, k.WORD_READ_AS)]
                      for i in range(library.KelvoranAnswerCount(handle, k.LIST_WORDS))],
            "corrections": [[text(handle, k.LIST_CORRECTIONS, i, k.WORD_TYPED), text(handle, k.LIST_CORRECTIONS, i, k.WORD_READ_AS)]
                            for i in range(library.KelvoranAnswerCount(handle, k.LIST_CORRECTIONS))],
            "some_words": number(handle, k.LIST_SUMMARY, 0, k.SUMMARY_SOME_WORDS),
        })
        library.KelvoranAnswerFree(handle)
    def meal_answer(meal, flags=0):
        handle = call_answer(library.KelvoranMealStart, flags)
        for item in meal:
            assert library.KelvoranMealAdd(handle, *units(item), -1) >= 0
        items = []
        for position in range(library.KelvoranAnswerCount(handle, k.LIST_ITEMS)):
            problem = number(handle, k.LIST_ITEMS, position, k.ITEM_PROBLEM)
            items.append([number(handle, k.LIST_ITEMS, position, k.ITEM_INDEX) if not problem else None,
                          text(handle, k.LIST_ITEMS, position, k.ITEM_PROBLEM_NAME),
                          number(handle, k.LIST_ITEMS, position, k.ITEM_KCAL), number(handle, k.LIST_ITEMS, position, k.ITEM_KJ),
                          text(handle, k.LIST_ITEMS, position, k.ITEM_CONVERTED_NOTE)])
        answer = {"items": items, "summed": summed_view(items),
                  **{name: number(handle, k.LIST_SUMMARY, 0, field) for name, field in
                     (("kcal", k.SUMMARY_KCAL), ("kJ", k.SUMMARY_KJ), ("missing", k.SUMMARY_MISSING))}}
        library.KelvoranAnswerFree(handle)
        return answer

    def amount_answer(index, amount):
        handle = call_answer(library.KelvoranAmountFor, index, *units(amount))
        answer = {"problem": text(handle, k.LIST_ITEMS, 0, k.ITEM_PROBLEM_NAME),
                  **{name: number(handle, k.LIST_ITEMS, 0, field) for name, field in
                     (("amount", k.ITEM_AMOUNT), ("volume", k.ITEM_VOLUME), ("kcal", k.ITEM_KCAL), ("kJ", k.ITEM_KJ))}}
        library.KelvoranAnswerFree(handle)
        return answer

    meal_answers = [meal_answer(meal) for meal in meals]
    amount_answers = [amount_answer(index, text_) if kind == "amount" else
                      meal_answer([text_], k.MEAL_LINES if kind == "line" else 0) for kind, text_, index in amounts]
    return searches, meal_answers, amount_answers


def python_door(queries, meals, amounts, kelvoran):
    searches = []
    for query in queries:
        found = kelvoran.search(query)
        searches.append({"indices": [record.index for record in found], "contains": [int(c) for c in found.contains_only],
                         "unknown": list(found.unknown_words),
                         "words": [[w.typed, w.match, w.read_as] for w in found.words],
                         "corrections": [list(correction) for correction in found.corrections],
                         "some_words": int(found.some_words_only)})
    def meal_answer(meal):
        answer = kelvoran.meal(meal)
        items = [[item.record.index if not item.problem else None, item.problem or "", item.kcal, item.kj, item.note]
                 for item in answer.items]
        return {"items": items, "summed": summed_view(items), "kcal": answer.kcal, "kJ": answer.kj, "missing": answer.missing}

    def amount_answer(index, amount):
        item = kelvoran.amount_for(index, amount)
        return {"problem": item.problem or "", "amount": int(item.amount * 1_000_000) if item.amount else 0,
                "volume": int(item.unit == "ml"), "kcal": item.kcal, "kJ": item.kj}

    meal_answers = [meal_answer(meal) for meal in meals]
    amount_answers = [amount_answer(index, text) if kind == "amount" else meal_answer([text]) for kind, text, index in amounts]
    return searches, meal_answers, amount_answers


def command_door(queries, meals, amounts):
    command = os.environ["KELVORAN_COMMAND"]
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as batch:
        batch.write("".join(f"{q}\n" for q in queries))
    try:
        output = subprocess.run([command, "find", "--json", "-f", batch.name], capture_output=True, text=True).stdout
    finally:
        os.unlink(batch.name)
    by_query = {}
    for line in output.splitlines():
        row = json.loads(line)
        answer = by_query.setdefault(row["query"], {"indices": [], "unknown": row["unknown_words"],
                                                    "corrections": row["corrections"]})
        answer["indices"].append(row["index"])
        answer.setdefault("contains", []).append(int(row["match"] == "contains"))
    searches = [by_query.get(q, {"indices": []}) for q in queries]
    def meal_answer(meal):
        answer = json.loads(subprocess.run([command, "sum", "--json", *meal], capture_output=True, text=True).stdout)
        summed = [[item["index"], item["kcal"], item["kJ"],
                   f"{item['converted']} at {item['density']} g/ml" if item["converted"] else ""] for item in answer["items"]]
        total = answer["total"]
        return {"summed": summed, "kcal": total["kcal"], "kJ": total["kJ"], "missing": total["missing"]}

    def amount_answer(index, amount):
        # --amount refuses some texts before any record is known (exit status 2): then no energy is given.
        shown = subprocess.run([command, "get", str(index), "--amount", amount, "--json"], capture_output=True, text=True)
        if shown.returncode == 2:
            return {"refused": True}
        row = json.loads(shown.stdout)
        return {"refused": False, "kcal": row["amount_kcal"] or 0, "kJ": row["amount_kJ"] or 0}

    meal_answers = [meal_answer(meal) for meal in meals]
    amount_answers = [amount_answer(index, text) if kind == "amount" else meal_answer([text]) for kind, text, index in amounts]
    return searches, meal_answers, amount_answers


WASM_DOOR = r"""
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
const { load } = await import(pathToFileURL(process.env.KELVORAN_PACKAGE + '/kelvoran_node.js').href);
const kelvoran = await load();
const { queries, meals, amounts } = JSON.parse(readFileSync(0, 'utf8'));
const searches = queries.map((query) => {
  const found = kelvoran.search(query);
  return {
    indices: found.rows.map((row) => row.index),
    contains: found.rows.map((row) => Number(row.containsOnly)),
    spans: found.rows.map((row) => row.spans.map(([begin, end]) => [begin, end])),
    unknown: [...found.unknownWords],
    words: found.words.map(({ typed, match, readAs }) => [typed, match, readAs]),
    corrections: found.corrections.map(({ typed, readAs }) => [typed, readAs]),
    some_words: Number(found.someWordsOnly),
  };
});
const mealAnswer = (items) => {
  const meal = kelvoran.sum(items);
  const read = meal.items.map((item) => [item.problem ? null : item.food.index, item.problem ?? '', item.kcal ?? 0, item.kJ ?? 0, item.converted?.note ?? '']);
  return { items: read, summed: read.filter(([, problem]) => !problem).map(([index, , kcal, kJ, note]) => [index, kcal, kJ, note]),
    kcal: meal.total.kcal, kJ: meal.total.kJ, missing: meal.missing };
};
const mealAnswers = meals.map(mealAnswer);
const amountAnswers = amounts.map(([kind, text, index]) => {
  if (kind !== 'amount') return mealAnswer([text]);
  const item = kelvoran.amountFor(index, text);
  return { problem: item.problem ?? '', amount: item.amount?.microUnits ?? 0, volume: item.amount?.volume ? 1 : 0, kcal: item.kcal ?? 0, kJ: item.kJ ?? 0 };
});
process.stdout.write(JSON.stringify({ searches, mealAnswers, amountAnswers }));
"""


def wasm_door(queries, meals, amounts):
    output = subprocess.run(["node", "--input-type=module", "-e", WASM_DOOR],
                            input=json.dumps({"queries": queries, "meals": meals, "amounts": amounts}),
                            capture_output=True, text=True, check=True).stdout
    answer = json.loads(output)
    return answer["searches"], answer["mealAnswers"], answer["amountAnswers"]


def compare(what, reference_door, reference, others):
    """Field by field against the reference door; a door compares the fields it gives."""
    differences = []
    for door, answers in others.items():
        for case, (expected, got) in enumerate(zip(reference, answers)):
            for field in got:
                if field in expected and got[field] != expected[field]:
                    differences.append(f"{what} {case} ({door} against {reference_door}) {field}: {got[field]!r} != {expected[field]!r}")
        if len(answers) != len(reference):
            differences.append(f"{what}: {door} answered {len(answers)} cases of {len(reference)}")
    return differences


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--doors", default="cpp,c,python,command")
    doors = parser.parse_args().doors.split(",")
    if doors[0] != "cpp":
        sys.exit("the C++ door comes first: the others are compared with it")
    import kelvoran  # the Python module, and through it the libraries the C door calls

    queries, meals, amounts = cases()
    answers = {}
    for door in doors:
        if door == "cpp":
            answers[door] = cpp_door(queries, meals, amounts, kelvoran._interface)
        elif door == "c":
            answers[door] = c_door(queries, meals, amounts, kelvoran)
        elif door == "python":
            answers[door] = python_door(queries, meals, amounts, kelvoran)
        elif door == "command":
            answers[door] = command_door(queries, meals, amounts)
        elif door == "wasm":
            answers[door] = wasm_door(queries, meals, amounts)
        else:
            sys.exit(f"unknown door {door!r}")
    reference = answers.pop("cpp")
    differences = compare("query", "cpp", reference[0], {d: a[0] for d, a in answers.items()})
    differences += compare("meal", "cpp", reference[1], {d: a[1] for d, a in answers.items()})
    differences += compare("amount", "cpp", reference[2], {d: a[2] for d, a in answers.items()})
    for difference in differences[:20]:
        print(difference)
    if differences:
        sys.exit(f"{len(differences)} differences between the doors")
    print(f"{len(queries)} queries, {len(meals)} meals and {len(amounts)} amounts, items and lines answered alike by "
          f"{', '.join(doors)}")


if __name__ == "__main__":
    main()
