"""Checks the shipped tagset source (shipped/tagsets/*.tpl) as a whole:
every tagset the markup aliases open is defined, each with the output type
that gives its file code (never one holding "er", which would select the
printer's code), the report tagsets set the hierarchical-data flag, and
every TRIGGER and DOVARS names an event that the tagset or one of its
ancestors defines, or one the system defines for every tagset.
Called as: python3 shipped_tagsets_test.py SOURCE_DIR"""
import re
import sys
from pathlib import Path

EXPECTED = {  # tagset: output type (None: inherited)
    "tagsets.default": "xml", "tagsets.csv": "csv", "tagsets.csvall": None, "tagsets.latex": "latex",
    "tagsets.docbook": "xml", "tagsets.html4": "html", "tagsets.phtml": None, "tagsets.htmlcss": None,
    "tagsets.chtml": None, "tagsets.imode": None, "tagsets.msoffice2k": None, "tagsets.wml": "wml",
    "tagsets.wmlolist": None, "tagsets.troff": "troff", "tagsets.quvreport11": None,
    "tagsets.quvreport10": None, "tagsets.rtf": "rtf", "tagsets.statgraph": "xml",
}
CUBE_MODE = {"tagsets.quvreport11"}


def strip_comments(text):
    return re.sub(r"/\*.*?\*/", " ", text, flags=re.S)


def tagsets(source_dir):
    found = {}
    for path in sorted(Path(source_dir, "shipped", "tagsets").glob("*.tpl")):
        text = strip_comments(path.read_text(encoding="utf-8"))
        for m in re.finditer(r"define\s+tagset\s+([\w.]+)\s*;(.*?)\n\s*end\s*;\s*(?=define\s+tagset|\Z)", text,
                             flags=re.S | re.I):
            body = m.group(2)
            outside = re.sub(r"define\s+event\s+\w+\s*;.*?\bend\s*;", " ", body, flags=re.S | re.I)
            found[m.group(1).lower()] = {
                "file": path.name,
                "events": {e.lower() for e in re.findall(r"define\s+event\s+(\w+)", body, flags=re.I)},
                "targets": {t.lower() for t in re.findall(r"\b(?:trigger|dovars\s+\w+)\s+(\w+)", body, flags=re.I)},
                "parent": (re.findall(r"parent\s*=\s*([\w.]+)", outside, flags=re.I) or [None])[0],
                "output_type": (re.findall(r"output_type\s*=\s*'([^']*)'", outside, flags=re.I) or [None])[0],
                "cube": bool(re.search(r"hierarchical_data\s*=\s*yes", outside, flags=re.I)),
            }
    return found


def main():
    found = tagsets(sys.argv[1])
    problems = []
    for name, output_type in EXPECTED.items():
        t = found.get(name)
        if not t:
            problems.append(f"{name} is not defined")
            continue
        if t["output_type"] != output_type:
            problems.append(f"{name}: output type {t['output_type']!r}, expected {output_type!r}")
    for name, t in found.items():
        if t["output_type"] and "er" in t["output_type"].lower():
            problems.append(f"{name}: an output type holding 'er' selects the printer's file code")
        chain, seen = [], set()
        at = name
        while at and at not in seen:
            seen.add(at)
            if at not in found:
                problems.append(f"{name}: its ancestor {at} is not defined")
                break
            chain.append(found[at])
            at = (found[at]["parent"] or "").lower() or None
        defined = set().union(*(c["events"] for c in chain))
        for target in t["targets"] - defined:
            problems.append(f"{name} ({t['file']}): TRIGGER or DOVARS names {target}, which no event of it defines")
        cube = any(c["cube"] for c in chain)
        if cube != (name in CUBE_MODE or (t["parent"] or "").lower() in CUBE_MODE):
            problems.append(f"{name}: the hierarchical-data flag is {'set' if cube else 'not set'}")
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
