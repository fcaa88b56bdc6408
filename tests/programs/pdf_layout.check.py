"""The layout of the run: qpdf checks the PDF; pdftotext shows on the first
page the table of the first region and the notes of the second side by side
(the table's head and the first note on one line, the table left of the
notes), every row of the table and every note once; the notes printed after
the layout come below it, on the page after. Without the readers
(scripts/install-deps --checkers) only the file itself is looked at."""
import os
import shutil
import sys

from program_checks import Readers

problems = []
if not os.path.exists("l.pdf") or not open("l.pdf", "rb").read(5).startswith(b"%PDF-"):
    problems.append("l.pdf was not written whole")


readers = Readers(problems)
run = readers.run


def page(number):
    return readers.pdf_page_text("l.pdf", number)


if not problems and all(shutil.which(c) for c in ("qpdf", "pdftotext")):
    run(["qpdf", "--check", "l.pdf"])
    first = page(1)
    lines = first.splitlines()
    head = next((line for line in lines if "_DBL_" in line), "")
    if "NOTE: Note 1" not in head:
        problems.append(f"the table's head and the first note are not side by side: {head!r}")
    elif head.find("_DBL_") > head.find("NOTE: Note 1"):
        problems.append("the table does not stand left of the notes")
    for wanted, times in (("_DBL_", 1), ("666", 2), ("-123456789", 1), ("Note 2 - Just == R", 1),
                          ("Note3", 1), ("ERROR:", 2)):
        if first.count(wanted) != times:
            problems.append(f"page 1 shows {wanted!r} {first.count(wanted)} times, not {times}")
    after = page(2)
    if "Title 1" not in after or "Note3" not in after:
        problems.append("the notes after the layout are not on the next page")
elif not problems:
    print("qpdf or poppler-utils is not installed: not checked")
if problems:
    sys.exit("\n".join(problems))
