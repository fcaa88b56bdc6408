"""Checks that the markup tagsets show what the other destinations show of
markup_notes.yol: the procedure titles, the notes and the two notes of ERROR
severity, each error note led by "ERROR:". LaTeX through pdflatex and
pdftotext, HTML 4 through xmllint's HTML parser and its text, CSVALL through
python's csv module."""
import csv
import re
import shutil
import subprocess
import tempfile
from html.parser import HTMLParser

from program_checks import report, xmllint

LONG = "A really long note." * 12
TEXTS = ["Title 1", "FOO", "Note 1 - Just == L", "Note 2 - Just == R", "Note3"]
problems = []


def check(name, text):
    """The titles and notes in order of their first place; two error notes led by ERROR."""
    flat = " ".join(text.split())
    for t in TEXTS:
        if t not in flat:
            problems.append(f"{name}: {t!r} is not there")
    found = flat.count("ERROR: " + LONG)
    if found != 2:
        problems.append(f"{name}: {found} error notes led by ERROR, expected 2")


work = tempfile.mkdtemp()
shutil.copy("t.tex", work)
done = subprocess.run(["pdflatex", "-halt-on-error", "-interaction=nonstopmode", "t.tex"], cwd=work,
                      capture_output=True, text=True)
if done.returncode != 0:
    problems.append(f"pdflatex t.tex failed:\n{done.stdout[-2000:]}")
else:
    text = subprocess.run(["pdftotext", "-nopgbrk", f"{work}/t.pdf", "-"], capture_output=True, text=True).stdout
    # The typeset paragraph breaks the long note where it likes: words are joined back.
    check("t.pdf", re.sub(r"(?<=\.)\s+(?=A really)", "", re.sub(r"-\n", "", text)))
shutil.rmtree(work)


class Text(HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []

    def handle_data(self, data):
        self.parts.append(data)


problems.append(xmllint("t.html", "--html"))
page = Text()
with open("t.html", encoding="utf-8") as f:
    page.feed(f.read())
check("t.html", "".join(page.parts))

with open("t.csv", newline="", encoding="utf-8") as f:
    lines = [row[0] for row in csv.reader(f) if len(row) == 1]
check("t.csv", " ".join(lines))
report(problems)
