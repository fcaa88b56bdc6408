"""The region layout of the run: qpdf checks the PDF; pdftotext -bbox gives
each word's place on the first page. The first region's table stands at the
layout's left inside its three inches; the second region's notes stand three
and a half inches right of the layout's left and an inch below the table's
first line; the notes after the layout stand at the layout's left, below its
four-inch area. Without the readers (scripts/install-deps --checkers) only
the file itself is looked at."""
import os
import re
import shutil
import subprocess
import sys

INCH = 72.0
NEAR = 3.0  # points: a word's box follows its font, not only its line

problems = []
if not os.path.exists("r.pdf") or not open("r.pdf", "rb").read(5).startswith(b"%PDF-"):
    problems.append("r.pdf was not written whole")


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        problems.append(f"{' '.join(command)}: {done.stdout}{done.stderr}")
    return done.stdout


def words(page):
    """(x, y, word) of every word of a page, in reading order."""
    html = run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), "r.pdf", "-"])
    found = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', html)
    return [(float(x), float(y), float(x_max), w) for x, y, x_max, w in found]


def first(found, word, after=-1.0):
    return next(((x, y, r) for x, y, r, w in found if w == word and y > after), None)


if not problems and all(shutil.which(c) for c in ("qpdf", "pdftotext")):
    run(["qpdf", "--check", "r.pdf"])
    page = words(1)
    head = first(page, "_DBL_")
    notes = [(x, y, r) for x, y, r, w in page if w == "NOTE:"]
    if not head or len(notes) < 2:
        problems.append(f"page 1 lacks the table's head or the notes: {[w for *_, w in page]}")
    else:
        region_note, after_note = notes[0], notes[-1]
        left = after_note[0]
        if abs(head[0] - left) > NEAR and head[0] < left:
            problems.append(f"the table stands left of the layout: {head[0]} < {left}")
        widest = max((r for x, y, r, w in page if y < region_note[1] + INCH and x < left + 3 * INCH), default=0)
        if widest > left + 3 * INCH + NEAR:
            problems.append(f"the table reaches past its region: {widest} > {left + 3 * INCH}")
        if abs(region_note[0] - (left + 3.5 * INCH)) > NEAR:
            problems.append(f"the second region's notes are not 3.5in right of the layout: {region_note[0] - left}")
        if abs(region_note[1] - head[1] - INCH) > 2 * NEAR:
            problems.append(f"the second region is not an inch below the first: {region_note[1] - head[1]}")
        if after_note[1] < head[1] + 4 * INCH - 2 * NEAR:
            problems.append(f"the notes after the layout are inside its area: {after_note[1] - head[1]}")
        for wanted, times in (("_DBL_", 1), ("NOTE:", 6)):
            got = sum(1 for *_, w in page if w == wanted)
            if got != times:
                problems.append(f"page 1 shows {wanted!r} {got} times, not {times}")
elif not problems:
    print("qpdf or poppler-utils is not installed: not checked")
if problems:
    sys.exit("\n".join(problems))
