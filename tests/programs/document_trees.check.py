"""The trees a document kept come back whole: python's csv reads the same
rows from the replay's file as from the live run's, and the document passes
SQLite's integrity check."""
import csv
import sqlite3

from program_checks import report

problems = []


def rows(name):
    with open(name, newline="", encoding="utf-8") as f:
        return [row for row in csv.reader(f) if row]


live, again = rows("live.csv"), rows("again.csv")
if not live:
    problems.append("live.csv holds no rows")
if again != live:
    problems.append(f"again.csv holds {again}, the live run wrote {live}")
db = sqlite3.connect("trees.yis")
if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
    problems.append("the store fails its integrity check")
report(problems)
