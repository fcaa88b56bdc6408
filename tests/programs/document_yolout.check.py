"""The program's own rows reached the CSV file whole (python's csv reads them
as the input file), and the document keeps the procedure's table and no
stored output for the program's own requests (no entry's 120-byte header
says output but the table's; the program's title is kept as a note); the store
passes SQLite's integrity check."""
import csv
import sqlite3
import struct

from program_checks import report

problems = []
with open("data/sales.csv", newline="", encoding="utf-8") as f:
    source = list(csv.reader(f))
with open("own.csv", newline="", encoding="utf-8") as f:
    written = [row for row in csv.reader(f)]
if written[-len(source):] != source:
    problems.append(f"own.csv ends with {written[-len(source):]}, expected {source}")

db = sqlite3.connect("doc1.yis")
if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
    problems.append("the store fails its integrity check")
rows = {r[0]: r for r in db.execute("SELECT id, parent, name, number, kind, info FROM items")}


def path(item):
    r = rows[item]
    return "" if r[1] is None else path(r[1]) + "\\" + r[2] + "#" + str(r[3])


outputs = []
for item, r in rows.items():
    info = bytes(r[5] or b"")
    if r[4] != 4 or len(info) != 120 or struct.unpack(">i", info[16:20])[0] != 2:
        continue
    if struct.unpack(">i", info[0:4])[0] & 0xFF == 1:  # an output (a note's kind is 2)
        outputs.append(path(item))
if sorted(outputs) != ["\\YOLTEST#1\\Test1#1"]:
    problems.append(f"the document's stored outputs are {sorted(outputs)}, expected the procedure's table alone")
report(problems)
