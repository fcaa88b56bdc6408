"""The listings of document_listings.yol read back with python's csv module:
each listing's heading and rows, dates masked (they are the run's)."""
import csv
import re
import sys

DATE = re.compile(r"^\d\d[A-Z]{3}\d{4}:\d\d:\d\d:\d\d$")
D = "<date>"
PROPS = ["Obs", "Path", "Type", "Size", "Created", "Modified", "SymLink", "Label", "Template"]
PROC = "The YOLTEST Procedure"
TEMPLATE = "yol.test.table2"
EXPECTED = [
    # DOC LIBRARY=out under GENERIC: size and date 0.
    [["Obs", "Name", "Size", "Modified", "Label"], ["1", "Out.Listed", "0", "01JAN1960:00:00:00", ""]],
    # LIST: one level, "name#n", the hidden directory marked.
    [["Obs", "Path", "Type"], ["1", "YOLTEST#1", "Dir"], ["2", "YOLTEST#2", "Dir"], ["3", "Spare#1", "Dir*"]],
    # LIST / LEVELS=ALL DETAILS: every entry by its path below the listed one.
    [PROPS,
     ["1", "YOLTEST", "Dir", "0", D, D, "", PROC, ""],
     ["2", "YOLTEST\\Test1", "Table", "0", D, D, "", "", TEMPLATE],
     ["3", "YOLTEST#2", "Dir", "0", D, D, "", PROC, ""],
     ["4", "YOLTEST#2\\ByGroup1", "Dir", "0", D, D, "", "Region=North", ""],
     ["5", "YOLTEST#2\\ByGroup1\\Test1", "Table", "0", D, D, "", "", TEMPLATE],
     ["6", "YOLTEST#2\\ByGroup2", "Dir", "0", D, D, "", "Region=South", ""],
     ["7", "YOLTEST#2\\ByGroup2\\Test1", "Table", "0", D, D, "", "", TEMPLATE],
     ["8", "Spare", "Dir*", "0", D, D, "", "", ""]],
    # LIST / LEVELS=2 ORDER=ALPHA DETAILS FOLLOW: two levels, the SymLink column kept.
    [PROPS,
     ["1", "YOLTEST", "Dir", "0", D, D, "", PROC, ""],
     ["2", "YOLTEST\\Test1", "Table", "0", D, D, "", "", TEMPLATE],
     ["3", "YOLTEST#2", "Dir", "0", D, D, "", PROC, ""],
     ["4", "YOLTEST#2\\ByGroup1", "Dir", "0", D, D, "", "Region=North", ""],
     ["5", "YOLTEST#2\\ByGroup2", "Dir", "0", D, D, "", "Region=South", ""],
     ["6", "Spare", "Dir*", "0", D, D, "", "", ""]],
    # LIST of one table: one row, no Obs and no Path.
    [["Type", "Size", "Created", "Modified", "SymLink", "Label", "Template"],
     ["Table", "0", D, D, "", "", TEMPLATE]],
    # BYGROUPS of the root: the by-group values the store keeps.
    [["LABEL"], ["Region=North"], ["Region=South"]],
    # OBDYNAM of the table: its scalars (none) and its path.
    [["pathname", "Out.Listed\\YOLTEST#1\\Test1#1"]],
]


def tables(rows):
    out, current = [], []
    for row in rows:
        if not row:
            if current:
                out.append(current)
            current = []
        else:
            current.append([D if DATE.match(v) and v != "01JAN1960:00:00:00" else v for v in row])
    if current:
        out.append(current)
    return out


with open("listings.csv", newline="", encoding="utf-8") as f:
    got = tables(list(csv.reader(f)))
if got != EXPECTED:
    for i, (g, e) in enumerate(zip(got, EXPECTED)):
        if g != e:
            print(f"listing {i + 1}:\n  got      {g}\n  expected {e}")
    if len(got) != len(EXPECTED):
        print(f"{len(got)} listings, expected {len(EXPECTED)}")
    sys.exit(1)

# DIR without a path writes the current directory as a note; each listing
# with the hidden directory ends with the footnote that explains the "*".
with open("listings.html", encoding="utf-8") as f:
    page = f.read()
if "Out.Listed\\YOLTEST#2" not in page:
    sys.exit("listings.html lacks DIR's note of the current directory")
if page.count("* The entry is hidden.") != 3:
    sys.exit(f"listings.html has the hidden-entry footnote {page.count('* The entry is hidden.')} times, not 3")
