"""Checks the HTML the table cases write, independently of the comparison of
the log: the page is well-formed HTML to xmllint, each data table has the
rows and columns of the data the cases put (the masked table shows only the
first and third column) under a heading row of the columns' labels (or
their names; fact tables, whose columns have no labels, have none), the
title heads the step's output once, and the batch listing reaches the body
line by line, in order, until the first fact table ends it (its later lines
are the procedure output, selftest_tables.lst)."""
import re
import subprocess
import sys
from html.parser import HTMLParser

PAGE = "tables.html"

# The body's font element wraps the tables, which HTML does not allow inside
# it: xmllint closes it early and then finds its end tag unexpected. That one
# complaint is known and reported; any other fails the check.
KNOWN_LINT = "Unexpected end tag : font"

# The lines of the batch listing the body holds, numbered from 0: a new output
# (the first fact table) ends an open listing.
BATCH_LINES = 10
# One step, whose titles head its output; the cases that set titles of their
# own (the masked table, the batch listing, the notes) start a page headed by
# the step's title and theirs: four pages.
PAGES = 4

# Rows and cells of each data table, in the order the cases write them; the
# first row is the heading row, which fact tables (columns without labels)
# do not have.
EXPECTED = [
    ("table2", [["_DBL_", "_SHT_", "_INT_", "_LNG_"], [".", "666", "1", "3"], ["2", "3", "99", "666"], ["3", "12", "6", "5"],
                ["-123456789", "-3", "7", "6"]]),
    ("table3", [["_DBL_"], ["1.666666"], ["6.666666"], ["."], ["2"], ["3"], ["."], ["-123456789"]]),
    ("table4", [["_DBL_"], ["1.666666"], ["6.666666"], ["."], ["2"], ["3"], ["."], ["-123456789"]]),
    ("table5", [["_DBL_", "_INT_"], [".", "1"], ["2", "99"], ["3", "6"], ["-123456789", "7"]]),
    ("factoid 1", [["This is the Label", "yup"], ["Another Label", "42.666"], ["Label", "42"]]),
    ("factoid 2", [["This is the Label", "yup"], ["Another Label", "42.666"], ["Label", "42"]]),
]


class Tables(HTMLParser):
    """Collects the data tables (those drawn with rules): rows of cell texts."""

    def __init__(self):
        super().__init__()
        self.tables = []
        self.depth = []  # per open table: is it a data table
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            data = any(k == "rules" and (v or "").lower() == "all" for k, v in attrs)
            self.depth.append(data)
            if data:
                self.tables.append([])
        elif self.depth and self.depth[-1]:
            if tag == "tr":
                self.tables[-1].append([])
            elif tag in ("td", "th"):
                self.cell = ""

    def handle_endtag(self, tag):
        if tag == "table" and self.depth:
            self.depth.pop()
        elif tag in ("td", "th") and self.cell is not None:
            self.tables[-1][-1].append(self.cell.strip())
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def main():
    lint = subprocess.run(["xmllint", "--html", "--noout", PAGE], capture_output=True, text=True)
    problems = []
    complaints = [l for l in lint.stderr.splitlines() if "parser error" in l and KNOWN_LINT not in l]
    if complaints:
        problems.append("xmllint: " + "\n".join(complaints))
    parser = Tables()
    with open(PAGE, encoding="utf-8") as f:
        parser.feed(f.read())
    if len(parser.tables) != len(EXPECTED):
        problems.append(f"{len(parser.tables)} data tables, expected {len(EXPECTED)}")
    for (name, rows), got in zip(EXPECTED, parser.tables):
        if got != rows:
            problems.append(f"{name}: {got} != {rows}")
    page = open(PAGE, encoding="utf-8").read()
    titles = page.count("<b>Self-test tables</b>")
    if titles != PAGES:
        problems.append(f"{titles} titles, expected {PAGES}")
    listing = [int(n) for n in re.findall(r"Batch line number: (\d+)", page)]
    if listing != list(range(BATCH_LINES)):
        problems.append(f"batch listing lines {listing}, expected 0 to {BATCH_LINES - 1}")
    for p in problems:
        print(p)
    return 1 if problems else 0


sys.exit(main())
