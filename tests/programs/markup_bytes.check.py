"""Checks the files markup_bytes.yol writes with the programs their users open
them with: the XML, DocBook and WML files are well formed for xmllint, the
LaTeX file typesets in pdflatex, and python's csv module reads back every
value of the CSV file byte for byte."""
import csv
import shutil
import sqlite3
import struct
import subprocess
import tempfile

from program_checks import report, xmllint

problems = []
for name in ["t.xml", "t.dbk", "t.wml"]:
    problems.append(xmllint(name))

work = tempfile.mkdtemp()
shutil.copy("t.tex", work)
done = subprocess.run(["pdflatex", "-halt-on-error", "-interaction=nonstopmode", "t.tex"], cwd=work,
                      capture_output=True, text=True, errors="replace")
if done.returncode != 0:
    problems.append(f"pdflatex t.tex failed:\n{done.stdout[-2000:]}")
shutil.rmtree(work)

# The CSV file is read as bytes taken one for one (latin-1): python's csv
# module reads back every value of the data set, byte for byte (the values
# are blank-padded in their records, so trailing blanks are not theirs), '%'
# and byte 3 included: in a value they are text, not a directive and an
# inline escape (byte 3 is also the session's escape character by default).
with sqlite3.connect("file:data/bytes.ydat?mode=ro", uri=True) as store:
    records = [r for (r,) in store.execute("SELECT record FROM observations ORDER BY number")]
expected = [(int(struct.unpack(">d", r[:8])[0]), r[8:].rstrip(b" ").decode("latin-1")) for r in records]
with open("t.csv", newline="", encoding="latin-1") as f:
    rows = [(int(r[0]), r[1]) for r in csv.reader(f) if len(r) == 2 and r[0].strip().isdigit()]
if len(rows) != len(expected) or len(expected) != 263:
    problems.append(f"t.csv: {len(rows)} rows of a number and a text, expected {len(expected)} (263)")
for (n, text), (want_n, want) in zip(rows, expected):
    if n != want_n or text != want:
        problems.append(f"t.csv: row {want_n} reads back as {n}, {text.encode('latin-1')!r}, not {want.encode('latin-1')!r}")
report(problems)
