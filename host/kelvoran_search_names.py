#!/usr/bin/env python3
"""The host interface's registry (kelvoran_search.names) and what is made from it.

    kelvoran_search_names.py check HEADER MAP [TYPES]
                                                  the header, the version script and the npm package's
                                                  types (kelvoran.d.ts) say what the registry says
    kelvoran_search_names.py python OUT           the Python module's table (constants, ctypes signatures)
    kelvoran_search_names.py javascript OUT       the npm package's constants, as an ES module
    kelvoran_search_names.py exports              the functions, ";"-separated, for the WebAssembly link
"""

import json
import os
import re
import sys

REGISTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kelvoran_search.names")
TYPES = {"i32", "i64", "void", "text", "units", "i32s", "i64s", "const_i32s", "answer", "const_answer", "answer_out", "buffer"}
C_TYPES = {"i32": "int32_t", "i64": "int64_t", "void": "void", "text": "const KelvoranWideChar*",
           "units": "KelvoranWideChar*", "i32s": "int32_t*", "i64s": "int64_t*", "const_i32s": "const int32_t*",
           "answer": "KelvoranAnswer*", "const_answer": "const KelvoranAnswer*", "answer_out": "KelvoranAnswer**", "buffer": "void*"}


def read(path=REGISTRY):
    functions, constants = [], []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        kind, name, value = cells[0], cells[1], cells[2]
        detail = cells[3] if len(cells) > 3 else ""
        if kind == "function":
            parameters = [] if detail == "-" else detail.split(",")
            for type_name in [value] + parameters:
                if type_name not in TYPES:
                    sys.exit(f"{path}:{number}: unknown type {type_name!r}")
            functions.append({"name": name, "result": value, "parameters": parameters})
        else:
            constants.append({"kind": kind, "name": name, "value": int(value), "detail": detail,
                              "lists": cells[4].split(",") if len(cells) > 4 else []})
    names = [f["name"] for f in functions] + [c["name"] for c in constants]
    if len(set(names)) != len(names):
        sys.exit(f"{path}: a name is listed twice")
    return functions, constants


# The npm package's types name these kinds of constant by their names, as string unions.
TYPE_UNIONS = {"WordMatch": "match", "MealProblem": "problem"}


def check(header_path, map_path, types_path=None):
    functions, constants = read()
    header = open(header_path, encoding="utf-8").read()
    problems = []
    defined = {name: int(value) for name, value in re.findall(r"#define (KELVORAN_\w+) \(?(-?\d+)\)?", header)}
    listed = {c["name"]: c["value"] for c in constants}
    for name in sorted(set(defined) | set(listed)):
        if defined.get(name) != listed.get(name):
            problems.append(f"{name}: the header says {defined.get(name)}, the registry {listed.get(name)}")
    declared = {}
    for result, name, parameters in re.findall(r"KELVORAN_API\s+([\w*]+)\s+(Kelvoran\w+)\(([^)]*)\)", header):
        types = [] if parameters.strip() == "void" else [
            re.sub(r"\s*\b\w+(\[\d+\])?$", "", p.strip()).replace(" *", "*") for p in parameters.split(",")]
        declared[name] = (result, types)
    for function in functions:
        want = (C_TYPES[function["result"]], [C_TYPES[t] for t in function["parameters"]])
        if declared.get(function["name"]) != want:
            problems.append(f"{function['name']}: the header declares {declared.get(function['name'])}, the registry {want}")
    for name in set(declared) - {f["name"] for f in functions}:
        problems.append(f"{name}: declared in the header, not in the registry")
    version_script = re.sub(r"/\*.*?\*/", "", open(map_path, encoding="utf-8").read(), flags=re.S)
    exported = set(re.findall(r"\b(Kelvoran\w+);", version_script))
    if exported != {f["name"] for f in functions}:
        problems.append(f"{map_path} exports {sorted(exported)}, the registry lists {sorted(f['name'] for f in functions)}")
    if types_path:
        types = re.sub(r"//[^\n]*", "", open(types_path, encoding="utf-8").read())
        for union, kind in TYPE_UNIONS.items():
            found = re.search(rf"export type {union} =([^;]*);", types)
            named = re.findall(r"'([^']*)'", found.group(1)) if found else []
            # The problem "none" is no problem: the types say null.
            listed = [c["detail"] for c in constants if c["kind"] == kind and not (kind == "problem" and c["value"] == 0)]
            if named != listed:
                problems.append(f"{types_path}: {union} is {named}, the registry's names are {listed}")
    if problems:
        sys.exit("\n".join(problems))
    print(f"{len(functions)} functions and {len(constants)} constants agree")


def short(name):
    return name[len("KELVORAN_"):]


def name_tables(constants):
    """Each kind of code with a door's name for it: (ERROR_NAMES, {code: name}), ..."""
    return [(f"{kind.upper()}_NAMES", {c["value"]: c["detail"] for c in constants if c["kind"] == kind})
            for kind in ("error", "match", "problem")]


def python(out):
    functions, constants = read()
    lines = ["# Generated from host/kelvoran_search.names by host/kelvoran_search_names.py: do not edit.", ""]
    for c in constants:
        lines.append(f"{short(c['name'])} = {c['value']}")
    for name, table in name_tables(constants):
        lines.append(f"{name} = {table!r}")
    lines.append("FUNCTIONS = " + repr({f["name"]: (f["result"], tuple(f["parameters"])) for f in functions}))
    open(out, "w", encoding="utf-8").write("\n".join(lines) + "\n")


def javascript(out):
    functions, constants = read()
    lines = ["// Generated from host/kelvoran_search.names by host/kelvoran_search_names.py: do not edit.", ""]
    for c in constants:
        lines.append(f"export const {short(c['name'])} = {c['value']};")
    for name, table in name_tables(constants):
        lines.append(f"export const {name} = Object.freeze({json.dumps({str(k): v for k, v in table.items()})});")
    lines.append(f"export const FUNCTIONS = Object.freeze({json.dumps([f['name'] for f in functions])});")
    open(out, "w", encoding="utf-8").write("\n".join(lines) + "\n")


def main(argv):
    if len(argv) in (4, 5) and argv[1] == "check":
        check(*argv[2:])
    elif len(argv) == 3 and argv[1] == "python":
        python(argv[2])
    elif len(argv) == 3 and argv[1] == "javascript":
        javascript(argv[2])
    elif len(argv) == 2 and argv[1] == "exports":
        print(";".join(f["name"] for f in read()[0]), end="")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
