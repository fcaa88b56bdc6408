"""Opens every file markup_formats.yol writes with the program its users
open it with, and finds the tables' values in what that program reads:

- CSV and CSVALL: python's csv module; every cell of the hostile table comes
  back as given, the titles' lines too for CSVALL;
- LaTeX: pdflatex without an error, pdftotext finds the cell texts (of the
  40-column table those of its first columns: the page cuts the rest);
- the XML files (default, report, the misspelled tagset's fall-back, WML):
  xmllint without a word;
- DocBook: xmllint validating against the DocBook 4.5 DTD through the XML
  catalog, without the network;
- the HTML family: xmllint's HTML parser without a word, and headless
  chromium draws each page as a PNG of the window's size;
- troff: groff -t with every warning on says nothing, and its text holds
  the cell texts."""
import csv
import os
import shutil
import subprocess
import tempfile

from program_checks import chromium_draws, report, xmllint

HOSTILE = ["< & \" '", "a, b", "one\ntwo", "\\ # $ % ~ _ ^ { }", ".leading dot", "'leading quote",
           "café à ü ñ", "@ at"]
# What a typeset or formatted page shows of each hostile value: its words.
HOSTILE_WORDS = ["&", "a,", "two", "#", "leading dot", "leading quote", "café", "at"]
TABLE2 = [["_DBL_", "_SHT_", "_INT_", "_LNG_"], [".", "666", "1", "3"], ["2", "3", "99", "666"],
          ["3", "12", "6", "5"], ["-123456789", "-3", "7", "6"]]
TITLES = ["Every format: < & \" ' , \\ # $ % ~ _ ^ { }", "Accents: café à ü ñ", "The end of the page"]
WIDE_ROW = [str(100 + i) for i in range(1, 41)]

problems = []


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


def csv_tables(name):
    with open(name, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    tables, current = [], []
    for row in rows:
        if row:
            current.append(row)
        elif current:
            tables.append(current)
            current = []
    if current:
        tables.append(current)
    return rows, tables


def check_csv(name, with_titles):
    rows, tables = csv_tables(name)
    if TABLE2 not in [t[:5] for t in tables] and not any(t[-5:] == TABLE2 for t in tables):
        problems.append(f"{name}: the first self-test table is not there: {tables[:1]}")
    cells = [c for r in rows for c in r]
    for value in HOSTILE:
        if value not in cells:
            problems.append(f"{name}: the value {value!r} does not read back")
    if not any(r == WIDE_ROW for r in rows):
        problems.append(f"{name}: the 40-column row does not read back")
    if not any(r == ["one"] for r in rows):
        problems.append(f"{name}: the one-column table does not read back")
    for title in TITLES:
        if with_titles != ([title] in rows):
            problems.append(f"{name}: the title line {title!r} is {'missing' if with_titles else 'there'}")


def check_latex(name):
    work = tempfile.mkdtemp()
    shutil.copy(name, work)
    r = run(["pdflatex", "-halt-on-error", "-interaction=nonstopmode", name], cwd=work)
    if r.returncode != 0:
        problems.append(f"{name}: pdflatex failed:\n{r.stdout[-3000:]}")
        return
    text = run(["pdftotext", "-enc", "UTF-8", os.path.splitext(name)[0] + ".pdf", "-"], cwd=work).stdout
    # A table wider than the page is cut at its edge: its first columns show.
    for word in HOSTILE_WORDS + ["-123456789", "101"]:
        if word not in text:
            problems.append(f"{name}: pdftotext finds no {word!r}")
    shutil.rmtree(work)


def check_html(name):
    problems.append(xmllint(name, "--html"))
    problems.append(chromium_draws(name))
    with open(name, encoding="utf-8") as f:
        page = f.read()
    for value in ["&lt; &amp; &quot; '", "a, b", "café à ü ñ", "-123456789"]:
        if value not in page:
            problems.append(f"{name}: {value!r} is not in the page")


def check_troff(name):
    r = run(["groff", "-t", "-ww", "-Tutf8", name])
    if r.returncode != 0 or r.stderr:
        problems.append(f"groff {name}: {r.stderr}")
    text = r.stdout
    for word in ["&", "a,", "#", ".leading dot", "'leading quote", "@ at", "-123456789", "140"]:
        if word not in text:
            problems.append(f"groff {name}: no {word!r} in its text")


check_csv("t.csv", False)
check_csv("tall.csv", True)
check_latex("t.tex")
for xml in ["t.xml", "tq.xml", "x.xml", "t.wml", "tl.wml"]:
    problems.append(xmllint(xml))
problems.append(xmllint("t.dbk", "--valid", "--nonet"))
for html in ["t.html", "tp.html", "tc.html", "tch.html", "ti.html", "tm.html"]:
    check_html(html)
check_troff("t.tr")

report(problems)
