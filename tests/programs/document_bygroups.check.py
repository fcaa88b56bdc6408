"""The document a run of by-groups stored, read with SQLite: the file is
whole, the tree outside the pools is the golden one (a directory for each
by-group, labelled with its by-line, holding its table), and each table's
pooled object refers to a by-group values copy of its own (key 9) that holds
its group's by-line, and to the one description of the values (key 8)."""
import sqlite3
import struct
import sys

GOLDEN = [
    # path, entry_type, app_data, label
    ("\\YOLTEST#1", 1, 0x4, "The YOLTEST Procedure"),
    ("\\YOLTEST#1\\ByGroup1#1", 1, 0x4, "Region=North"),
    ("\\YOLTEST#1\\ByGroup1#1\\Test1#1", 2, 0x1001, ""),
    ("\\YOLTEST#1\\ByGroup2#1", 1, 0x4, "Region=South"),
    ("\\YOLTEST#1\\ByGroup2#1\\Test1#1", 2, 0x1001, ""),
]

problems = []
db = sqlite3.connect("groups.yis")
if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
    problems.append("the store fails its integrity check")
rows = {r[0]: r for r in db.execute("SELECT id, parent, name, number, kind, info, label, data FROM items")}


def path(item):
    r = rows[item]
    return "" if r[1] is None else path(r[1]) + "\\" + r[2] + "#" + str(r[3])


paths = {path(i): i for i in rows}
entries, groups = [], []
for p, item in paths.items():
    r = rows[item]
    if r[4] != 4 or p == "" or p.startswith("\\_sys_"):
        continue
    info = bytes(r[5])
    if len(info) != 120:
        problems.append(f"{p}: a header of {len(info)} bytes")
        continue
    app_data, entry_type = struct.unpack(">i", info[0:4])[0], struct.unpack(">i", info[16:20])[0]
    entries.append((p, entry_type, app_data, bytes(r[6]).decode()))
    if entry_type != 2:
        continue
    obj = struct.unpack(">i", info[56:60])[0]
    pooled = paths.get(f"\\_sys_#1\\_objs_#1\\_obj_#{obj}")
    header = bytes(rows[pooled][5]) if pooled else b""
    if len(header) != 120:
        problems.append(f"{p}: no pooled object {obj}")
        continue
    meta, values = struct.unpack(">ii", header[56 + 4 * 8:56 + 4 * 10])
    groups.append((p, meta, values))
    member = paths.get(f"\\_sys_#1\\_bygroups_#1\\_buffers_#{values}")
    data = bytes(rows[member][7]) if member else b""
    expected = bytes(rows[paths[p.rsplit("\\", 1)[0]]][6]).decode()  # the group's by-line
    if values <= 0 or expected.encode() not in data:
        problems.append(f"{p}: its by-group values ({values}) do not hold {expected!r}")
entries.sort()
if entries != GOLDEN:
    problems.append("the stored tree is\n  " + "\n  ".join(map(str, entries)))
if len({g[2] for g in groups}) != len(groups) or len({g[1] for g in groups}) != 1:
    problems.append(f"each table needs its own values and one description: {groups}")
if problems:
    sys.exit("\n".join(problems))
