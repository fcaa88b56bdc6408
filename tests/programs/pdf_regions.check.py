"""The region layout of the run: qpdf checks the PDF; pdftotext -bbox gives
each word's place. On the first page the first region's table stands inside
the layout's left three inches; the second region's notes begin three and a
half inches right of the layout's left (the body's left, where the notes of
page 2 stand) and an inch below the table's first line, and stay inside the
layout's seven inches; every note once. The notes after the layout go below
its six-inch area, on the next page. Without the readers
(scripts/install-deps --checkers) only the file itself is looked at."""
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
    one, two = words(1), words(2)
    head = first(one, "_DBL_")
    region_note = first(one, "NOTE:")
    after_note = first(two, "NOTE:")
    if not head or not region_note or not after_note:
        problems.append(f"the table's head or the notes are missing: {[w for *_, w in one + two]}")
    else:
        left = after_note[0]
        table = [(x, r) for x, y, r, w in one if head[1] - NEAR <= y < region_note[1] - NEAR]
        if min(x for x, r in table) < left - NEAR or max(r for x, r in table) > left + 3 * INCH + NEAR:
            problems.append(f"the table is not inside the layout's left three inches: {table}")
        if abs(region_note[0] - (left + 3.5 * INCH)) > NEAR:
            problems.append(f"the notes begin {region_note[0] - left} points right of the layout, not 3.5in")
        if abs(region_note[1] - head[1] - INCH) > NEAR:
            problems.append(f"the second region is {region_note[1] - head[1]} points below the first, not an inch")
        notes = [(x, r) for x, y, r, w in one if y >= region_note[1] - NEAR]
        if min(x for x, r in notes) < region_note[0] - NEAR or max(r for x, r in notes) > left + 7 * INCH + NEAR:
            problems.append("the notes leave the second region")
        for found, wanted, times in ((one, "_DBL_", 1), (one, "NOTE:", 4), (one, "ERROR:", 2), (one, "Title", 0),
                                     (two, "NOTE:", 4), (two, "Title", 3)):
            got = sum(1 for *_, w in found if w == wanted)
            if got != times:
                problems.append(f"{'page 1' if found is one else 'page 2'} shows {wanted!r} {got} times, not {times}")
elif not problems:
    print("qpdf or poppler-utils is not installed: not checked")
if problems:
    sys.exit("\n".join(problems))
