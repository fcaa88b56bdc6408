"""The stored table read as a data set: engine.csv, written from s.Test1
through a table template without headers, holds the rows of the first
Test1 table of live.csv, which CSV wrote while the table was stored: the
same values in the same order (live.csv's first row is the template's
heading). Both documents pass SQLite's integrity check, and the second
holds the imported directory. members.csv lists the directory after PROC
MEMBERS: the first Test1, labelled and renamed KEPT, alone (the second
Test1 deleted, the read-only library's delete refused)."""
import csv
import sqlite3
import sys

problems = []


def tables(name):
    with open(name, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    found, current = [], []
    for row in rows:
        if row:
            current.append(row)
        elif current:
            found.append(current)
            current = []
    if current:
        found.append(current)
    return found


live, engine = tables("live.csv"), tables("engine.csv")
if len(engine) != 1 or not live or engine[0] != live[0][1:]:
    problems.append(f"engine.csv reads back as {engine}, the live table as {live[:1]}")

with open("members.csv", newline="", encoding="utf-8") as f:
    listed = [(r["Path"], r["Label"], r["Template"]) for r in csv.DictReader(f)]
if listed != [("KEPT#1", "The first table", "yol.test.table2")]:
    problems.append(f"members.csv lists {listed}")

for store in ("doc1.yis", "doc2.yis"):
    db = sqlite3.connect(store)
    if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
        problems.append(f"{store} fails its integrity check")
    top = {r[0] for r in db.execute("SELECT name FROM items WHERE parent = (SELECT id FROM items WHERE parent IS NULL)")}
    wanted = "YOLTEST" if store == "doc1.yis" else "Imported"
    if wanted not in top:
        problems.append(f"{store} holds {sorted(top)}, not {wanted}")
if problems:
    sys.exit("\n".join(problems))
