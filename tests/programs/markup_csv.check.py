"""Reads t.csv back with python's csv module: the tables are separated by
one empty line; each holds its heading row and its rows with the values the
tables hold, as the HTML table of the same cases shows them; the last table,
of the data set FIX.AWKWARD, reads back with its comma, double quotes, line
end, single quote and empty value as given. Titles and footnotes are not in
the file."""
import csv
import sys

EXPECTED = [
    [["_DBL_", "_SHT_", "_INT_", "_LNG_"], [".", "666", "1", "3"], ["2", "3", "99", "666"], ["3", "12", "6", "5"],
     ["-123456789", "-3", "7", "6"]],
    [["_DBL_"], ["1.666666"], ["6.666666"], ["."], ["2"], ["3"], ["."], ["-123456789"]],
    [["_DBL_", "_INT_"], [".", "1"], ["2", "99"], ["3", "6"], ["-123456789", "7"]],
    [["Place, or not", 'The "remark"', "Amount"], ["a,b", 'say "hi"', "1.50"], ["two\nlines", "it's", "2.00"],
     ["", "plain", "3.25"]],
]

with open("t.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))

tables, current = [], []
for row in rows:
    if row:
        current.append(row)
    else:
        tables.append(current)
        current = []
tables.append(current)

if tables != EXPECTED:
    print("t.csv reads back as")
    for t in tables:
        print(t)
    print("expected")
    for t in EXPECTED:
        print(t)
    sys.exit(1)
