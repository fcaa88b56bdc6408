"""The document the run stored, read with SQLite as any reader of the store
would: the file is whole (integrity check), the tree outside the pools is the
golden one (entry types and kinds from each entry's 120-byte header), and each
stored output or note has its pooled object with its definition (a
note's "_type_") and the TITLE lines of the session, and each table its rows ("_data_" with
"_buffers_" and "_info_", which counts them). live.html is read by
xmllint when it is installed."""
import shutil
import sqlite3
import struct
import subprocess
import sys

GOLDEN = [
    # path, entry_type, app_data, label
    ("\\YOLTEST#1", 1, 0x4, "The YOLTEST Procedure"),
] + [(f"\\YOLTEST#1\\NOTES#{n}", 2, 0x2, "") for n in range(1, 12)] + [
    ("\\YOLTEST#1\\Test1#1", 2, 0x1001, ""),
    ("\\YOLTEST#1\\Test1#2", 2, 0x1001, ""),
]
GOLDEN.sort()

problems = []
db = sqlite3.connect("doc1.yis")
if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
    problems.append("the store fails its integrity check")
rows = {r[0]: r for r in db.execute("SELECT id, parent, name, number, kind, info, label, size, data FROM items")}


def path(item):
    r = rows[item]
    return "" if r[1] is None else path(r[1]) + "\\" + r[2] + "#" + str(r[3])


entries = []
for item, r in rows.items():
    p = path(item)
    if r[4] != 4 or p == "" or p.startswith("\\_sys_"):
        continue  # members and the pools
    info = bytes(r[5])
    if len(info) != 120:
        problems.append(f"{p}: a header of {len(info)} bytes")
        continue
    app_data, entry_type = struct.unpack(">i", info[0:4])[0], struct.unpack(">i", info[16:20])[0]
    entries.append((p, entry_type, app_data, bytes(r[6]).decode()))
    if entry_type == 2:
        obj = struct.unpack(">i", info[56:60])[0]
        pooled = f"\\_sys_#1\\_objs_#1\\_obj_#{obj}"
        paths = {path(i): i for i in rows}
        stored = "\\_def_#1" if app_data & 0x1000 else "\\_type_#1"  # a table, or a note
        if pooled + stored not in paths:
            problems.append(f"{p}: no stored definition for its object {obj}")
        elif len(bytes(rows[paths[pooled]][5])) == 120:
            titles = struct.unpack(">i", bytes(rows[paths[pooled]][5])[56 + 4 * 3:60 + 4 * 3])[0]
            if f"\\_sys_#1\\_systitles_#1\\_systitle_#{titles}" not in paths:
                problems.append(f"{p}: no TITLE lines stored with it (key 3 is {titles})")
        buffers, info = pooled + "\\_data_#1\\_buffers_#1", pooled + "\\_data_#1\\_info_#1"
        if not app_data & 0x1000:
            continue  # a note: no rows
        if buffers not in paths or info not in paths:
            problems.append(f"{p}: no rows stored with it")
        else:
            # "_info_": the record version, the rows stored and the end code.
            version, count, end = struct.unpack(">qqi", bytes(rows[paths[info]][8])[:20])
            if version != 4 or count < 1 or end != 1:
                problems.append(f"{p}: its table ends as version {version}, {count} rows, code {end}")
            if rows[paths[buffers]][7] <= 8:
                problems.append(f"{p}: its rows are empty ({rows[paths[buffers]][7]} bytes)")
entries.sort()
if entries != GOLDEN:
    problems.append("the stored tree is\n  " + "\n  ".join(map(str, entries)))
if shutil.which("xmllint"):
    run = subprocess.run(["xmllint", "--html", "--noout", "live.html"], capture_output=True, text=True)
    if run.returncode != 0:
        problems.append("xmllint live.html: " + run.stdout + run.stderr)
if problems:
    sys.exit("\n".join(problems))
