"""What the document procedure's statements left: the store passes SQLite's
integrity check and holds exactly the entries the statements made (the moved
and renamed step deleted in the second group, the directory the failing
group would have deleted still there, the group after it run), with the soft
link a link entry and the hard link an output entry; the replayed HTML passes
xmllint and shows the added note, the second title and the note before the
table in that order; the replayed CSV's last table holds the rows of the data
set FIX.SALES, read here from its SQLite file."""
import csv
import sqlite3
import struct
import sys

from program_checks import xmllint

EXPECTED = {
    # path: (entry type, label)
    "\\YOLTEST#1": (1, "The YOLTEST Procedure"),
    "\\YOLTEST#1\\Test1#1": (2, ""),
    "\\YOLTEST#1\\Again#1": (2, ""),
    "\\Report#1": (1, "The report"),
    "\\Report#1\\Test1#1": (2, ""),
    "\\Report#1\\Test1#2": (2, ""),
    "\\Report#1\\Remark#1": (2, ""),
    "\\Soft#1": (4, ""),
    "\\Imports#1": (2, ""),
    "\\Later#1": (1, ""),
    "\\After#1": (1, ""),
}

problems = []
db = sqlite3.connect("store.yis")
if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
    problems.append("store.yis fails its integrity check")
rows = {r[0]: r for r in db.execute("SELECT id, parent, name, number, kind, info, label FROM items")}


def path(item):
    r = rows[item]
    return "" if r[1] is None else path(r[1]) + "\\" + r[2] + "#" + str(r[3])


found = {}
for item, r in rows.items():
    p = path(item)
    if r[4] != 4 or p == "" or p.startswith("\\_sys_") or "\\_" in p:
        continue  # members and the pools
    info = bytes(r[5])
    entry_type = struct.unpack(">i", info[16:20])[0] if len(info) == 120 else -1
    found[p] = (entry_type & 7, bytes(r[6]).decode())
if found != EXPECTED:
    problems.append(f"the store holds {sorted(found.items())}, not {sorted(EXPECTED.items())}")

problems.append(xmllint("replay.html", "--html"))
page = open("replay.html", encoding="utf-8").read()
at = [page.find(t) for t in ("A note the procedure added", "A second title", "Before the table", "Pens")]
if -1 in at or at != sorted(at):
    problems.append(f"replay.html shows the note, the title, the note before and the rows at {at}")

sales = sqlite3.connect("data/sales.ydat")
rows_in = []
for (record,) in sales.execute("SELECT record FROM observations ORDER BY number"):
    rows_in.append((record[:8].decode().rstrip(), struct.unpack(">d", record[8:16])[0]))
with open("replay.csv", newline="", encoding="utf-8") as f:
    tables, current = [], []
    for row in csv.reader(f):
        if row:
            current.append(row)
        else:
            tables.append(current)
            current = []
    tables.append(current)
imported = tables[-1]
if imported[0] != ["item", "amount"] or [(r[0], float(r[1])) for r in imported[1:]] != rows_in:
    problems.append(f"the imported table replays as {imported}, the data set holds {rows_in}")

problems = [p for p in problems if p]
if problems:
    sys.exit("\n".join(problems))
