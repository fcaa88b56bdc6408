"""Reads wide.csv back: the long text whole in its one row, then the 2,100
numbers of the wide row (only the first column has a heading)."""
import csv
import sys

with open("wide.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
tables, current = [], []
for row in rows:
    if row:
        current.append(row)
    else:
        tables.append(current)
        current = []
tables.append(current)

EXPECTED = [[["t"], ["ab" * 8191 + "z"]],
            [["v1"] + [""] * 2099, [str(i) for i in range(1, 2101)]]]
if tables != EXPECTED:
    print("wide.csv holds", [[len(r) for r in t] for t in tables], "rows of cells;",
          [[r[:3] for r in t] for t in tables])
    sys.exit(1)
