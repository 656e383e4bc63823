#!/usr/bin/env python3
"""The user guide's declaration tables against what the built plug-ins register,
as `plughost inspect --json` reports it.

Each registration has a heading in the guide, worded as inspect's text words it
("### Class NAME", "### Class NAME Inherits SUPER", "### Extension of NAME",
"### Module NAME"), followed by a table whose rows are | kind | `declaration` | ...:
Property, Shared property, Method, Assignable method, Shared method, Event,
Constant, in that order of kinds and in the order the host receives them within a
kind. Any heading, row or order that differs from the plug-ins fails.

    guide_test.py --guide GUIDE --plugins PLUGIN... -- PLUGHOST_COMMAND...
"""
import argparse
import json
import re
import subprocess
import sys

KIND_ORDER = ["Property", "Shared property", "Method", "Assignable method", "Shared method", "Event", "Constant"]


def method_kind(method, plain):
    if method["assignable"] and not method["readable"]:
        return "Assignable method"
    return plain


def registered(document):
    """[(heading, [(kind, declaration)])] in the order of the guide's sections."""
    sections = []
    for kind, word in (("classes", "Class"), ("classExtensions", "Extension of"), ("modules", "Module")):
        for r in document[kind]:
            heading = f"{word} {r['name']}"
            if r.get("superclass"):
                heading += f" Inherits {r['superclass']}"
            rows = []
            rows += [("Property", f"{p['name']} As {p['type']}") for p in r.get("properties", [])]
            rows += [("Shared property", f"{p['name']} As {p['type']}") for p in r.get("classProperties", [])]
            rows += [(method_kind(m, "Method"), m["declaration"]) for m in r.get("methods", [])]
            rows += [(method_kind(m, "Shared method"), m["declaration"]) for m in r.get("classMethods", [])]
            rows += [("Event", e["declaration"]) for e in r.get("events", [])]
            rows += [("Constant", c["declaration"]) for c in r.get("constants", [])]
            rows.sort(key=lambda row: KIND_ORDER.index(row[0]))  # stable: host order within a kind
            sections.append((heading, rows))
    return sections


def in_guide(text):
    sections, current = [], None
    for line in text.splitlines():
        heading = re.match(r"^### ((?:Class|Extension of|Module) .+?)\s*$", line)
        if heading:
            current = (heading.group(1), [])
            sections.append(current)
            continue
        if line.startswith("#"):
            current = None
            continue
        row = re.match(r"^\|\s*([A-Za-z ]+?)\s*\|\s*`([^`]+)`\s*\|", line)
        if current is not None and row and row.group(1) in KIND_ORDER:
            current[1].append((row.group(1), row.group(2)))
    return sections


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--guide", required=True)
    parser.add_argument("--plugins", nargs="+", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command

    expected = []
    for plugin in args.plugins:
        run = subprocess.run(command + ["inspect", plugin, "--json"], capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"FAIL: plughost inspect {plugin}: {run.stderr.strip()}")
        expected += registered(json.loads(run.stdout))
    with open(args.guide, encoding="utf-8") as f:
        found = in_guide(f.read())

    problems = []
    expected_headings = [h for h, _ in expected]
    found_headings = [h for h, _ in found]
    if expected_headings != found_headings:
        problems.append(f"the guide's sections are {found_headings},\n  the plug-ins register {expected_headings}")
    found_rows = dict(found)
    for heading, rows in expected:
        if heading in found_rows and found_rows[heading] != rows:
            have = found_rows[heading]
            for row in rows:
                if row not in have:
                    problems.append(f"{heading}: the guide lacks {row[0]} `{row[1]}`")
            for row in have:
                if row not in rows:
                    problems.append(f"{heading}: the guide has {row[0]} `{row[1]}`, which is not registered")
            if sorted(have) == sorted(rows):
                problems.append(f"{heading}: the guide's rows are out of order")
    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print(f"ok: {len(expected)} sections, {sum(len(r) for _, r in expected)} declarations as registered")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
