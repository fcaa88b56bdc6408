"""The rows a program sent itself, in every file: the CSV destination's
second table holds exactly the cells of the input CSV (python's csv reads
both); the HTML passes xmllint and chromium draws it; pdftotext shows the
rows of the PDF, and of the RTF once LibreOffice has converted it."""
import csv
import html as html_module
import os
import re
import shutil
import subprocess
import tempfile

from program_checks import Readers, chromium_draws, read, report, xmllint

problems = []
with open("data/sales.csv", newline="", encoding="utf-8") as f:
    source = list(csv.reader(f))
with open("rows.csv", newline="", encoding="utf-8") as f:
    written = [row for row in csv.reader(f)]
tables, current = [], []
for row in written:
    if row:
        current.append(row)
    elif current:
        tables.append(current)
        current = []
if current:
    tables.append(current)
if len(tables) != 2 or tables[1] != source:
    problems.append(f"rows.csv holds {tables}, expected the sales table then {source}")
elif tables[0] != [["item", "amount"], ["Pens", "12.5"], ["Paper", "3.25"], ["Ink", "40"]]:
    problems.append(f"the data set's table in rows.csv is {tables[0]}")

# The page's text: tags (and the line breaks HTML puts between words) as blanks.
shown = " ".join(html_module.unescape(re.sub(r"<[^>]+>", " ", read("rows.html"))).split())
for text in ("Supplies of the week", "Amounts are in euros.", "What was bought:", "Pens", "12.5", "Käse",
             'said "yes"', "Paper, A4"):
    if text not in shown:
        problems.append(f"rows.html does not show {text!r}")
# Cells justified as a table template's columns are: texts left, numbers
# right, each heading as its column.
page = read("rows.html")
for text, align in (("Pens", "LEFT"), ("12.5", "RIGHT"), ("item", "LEFT"), ("amount", "RIGHT")):
    if not re.search(rf"<TD ALIGN={align}[^>]*>(<[^>]+>)*{re.escape(text)}<", page):
        problems.append(f"rows.html does not align {text!r} {align}")
problems.append(xmllint("rows.html", "--html"))
problems.append(chromium_draws("rows.html"))

readers = Readers(problems)
pdf_text = readers.run(["pdftotext", "-enc", "UTF-8", "rows.pdf", "-"])
for text in ("Supplies of the week", "Pens", "12.5", "Paper, A4", "Käse"):
    if text not in pdf_text:
        problems.append(f"rows.pdf does not show {text!r}")

if shutil.which("soffice"):
    profile = tempfile.mkdtemp(prefix="rtf_profile_")
    try:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                        "--outdir", "rtfpdf", "rows.rtf"], check=True, capture_output=True, timeout=300)
        rtf_text = readers.run(["pdftotext", "-enc", "UTF-8", os.path.join("rtfpdf", "rows.pdf"), "-"])
        for text in ("Supplies of the week", "Pens", "12.5", "Paper, A4", "Käse"):
            if text not in rtf_text:
                problems.append(f"rows.rtf converted does not show {text!r}")
    finally:
        shutil.rmtree(profile, ignore_errors=True)
report(problems)
