"""Reads every data set output_datasets.yol kept with python's sqlite3, as a
user of the files would: the file is a sound SQLite database, each row's
checksum is the one the host computes, the variables table describes the
record (8-byte big-endian doubles, fixed-width texts). Each data set holds
the cells of the CSV table written beside it, after _Proc_ and _Run_; the
second CSV file, written from one data set by the template procedure, holds
the same rows."""
import csv
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from read_dataset import read_data_set  # noqa: E402


def csv_tables(path):
    with open(path, newline="", encoding="utf-8") as f:
        tables, current = [], []
        for row in csv.reader(f):
            if row:
                current.append(row)
            else:
                tables.append(current)
                current = []
        if current:
            tables.append(current)
    return tables


def same_cell(cell, value):
    if value is None:
        return cell == "."
    if isinstance(value, str):
        return cell == value.rstrip()
    return math.isclose(float(cell), value, rel_tol=1e-9, abs_tol=1e-9)


failures = []
tables = csv_tables("tables.csv")
sets = [read_data_set(f"user/{name}.ydat") for name in ("mydata", "mydata1", "mydata2")]
if len(tables) != len(sets):
    failures.append(f"{len(tables)} CSV tables for {len(sets)} data sets")
for i, ((names, rows, problems), table) in enumerate(zip(sets, tables)):
    failures += [f"data set {i}: {p}" for p in problems]
    if names[:2] != ["_Proc_", "_Run_"] or names[2:] != table[0]:
        failures.append(f"data set {i}: variables {names}, CSV heading {table[0]}")
        continue
    if len(rows) != len(table) - 1:
        failures.append(f"data set {i}: {len(rows)} rows, the CSV table {len(table) - 1}")
    for row, cells in zip(rows, table[1:]):
        if row[0] != "YOLTEST " or row[1] != 1.0 or not all(map(same_cell, cells, row[2:])):
            failures.append(f"data set {i}: {row} against {cells}")

again = csv_tables("again.csv")
names, rows, _ = sets[1]
if len(again) != 1 or [[same_cell(c, v) for c, v in zip(cells, row)] for cells, row in zip(again[0], rows)] != \
        [[True] * 3] * len(rows) or len(again[0]) != len(rows):
    failures.append(f"again.csv {again} does not hold the rows of mydata1 {rows}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
