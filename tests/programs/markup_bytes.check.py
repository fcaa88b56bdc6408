"""Checks the files markup_bytes.yol writes with the programs their users open
them with: the XML, DocBook and WML files are well formed for xmllint, the
LaTeX file typesets in pdflatex, and every row of the CSV file reads back in
python's csv module."""
import csv
import shutil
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
# module finds every row, a number and a text.
with open("t.csv", newline="", encoding="latin-1") as f:
    rows = [r for r in csv.reader(f) if len(r) == 2 and r[0].strip().isdigit()]
if len(rows) != 263:
    problems.append(f"t.csv: {len(rows)} rows of a number and a text, expected 263")
report(problems)
