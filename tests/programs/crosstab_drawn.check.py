"""Every destination drew the crosstab: python's csv reads rows of one
width, the counts under their levels and the percents below them; the PDF's
text (pdftotext) and LibreOffice's text of the RTF hold the same rows; the
HTML holds the values in cells; the cube tagset wrote the cube."""
import csv
import os
import re
import shutil
import subprocess
import tempfile

from program_checks import report

problems = []
with open("f.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
if len({len(r) for r in rows}) != 1:
    problems.append(f"f.csv: rows of {sorted({len(r) for r in rows})} fields")
expected = [["Sex", "Age", "", "", "Total"],
            ["F", "1", "2", "3", "6"], ["", "4.76", "9.52", "14.29", "28.57"],
            ["M", "4", "5", "6", "15"], ["Total", "5", "7", "9", "21"], ["", "23.81", "33.33", "42.86", "100.00"]]
for row in expected:
    if row not in rows:
        problems.append(f"f.csv has no row {row}")
if rows and rows[-1] != ["", "23.81", "33.33", "42.86", "100.00"]:
    problems.append(f"f.csv ends with {rows[-1]}, not the totals' percents")
lines = ["F 1 2 3 6", "4.76 9.52 14.29 28.57", "Total 5 7 9 21", "23.81 33.33 42.86 100.00"]


def holds_lines(name, text):
    flat = [" ".join(line.split()) for line in text.splitlines()]
    for line in lines:
        if line not in flat:
            problems.append(f"{name}: no line {line!r}")


def cell_texts(html):
    cells = re.findall(r"<t[dh][^>]*>(.*?)</t[dh]>", html, re.S | re.I)
    return [" ".join(re.sub(r"<[^>]+>", " ", c).split()) for c in cells]


holds_lines("f.pdf", subprocess.run(["pdftotext", "-layout", "f.pdf", "-"], capture_output=True, text=True).stdout)
work = tempfile.mkdtemp()
shutil.copy("f.rtf", work)
done = subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                       "--convert-to", "html", "f.rtf"], cwd=work, capture_output=True, text=True, timeout=300)
if done.returncode != 0 or not os.path.exists(os.path.join(work, "f.html")):
    problems.append(f"LibreOffice made no HTML of f.rtf: {done.stdout}{done.stderr}")
else:
    with open(os.path.join(work, "f.html"), encoding="utf-8", errors="replace") as f:
        texts = cell_texts(f.read())
    for value in ("Frequency, Percent, Row Pct, Col Pct", "14.29", "100.00", "Total"):
        if value not in texts:
            problems.append(f"f.rtf: LibreOffice finds no cell {value!r}")
shutil.rmtree(work, ignore_errors=True)
with open("f.html", encoding="utf-8") as f:
    texts = cell_texts(f.read())
for value in ("14.29", "100.00", "Frequency, Percent, Row Pct, Col Pct"):
    if value not in texts:
        problems.append(f"f.html: no cell holds {value!r}")
with open("f.xml", encoding="utf-8") as f:
    xml = f.read()
if "<cube name=" not in xml or "<Dimension name=\"Rows\"" not in xml:
    problems.append("f.xml: no cube of the crosstab")
report(problems)
