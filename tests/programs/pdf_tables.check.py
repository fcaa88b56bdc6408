"""The printed tables of the run: qpdf checks the PDF; pdftotext reads every
page, which shows the title and the footnote; the tables' heads and cells
come in the order the procedure sent them, the listing's lines among them.
Ghostscript reads the PostScript, and the PDF it makes of it shows the same.
Without the readers (scripts/install-deps --checkers) only the files
themselves are looked at."""
import os
import shutil
import sys

from program_checks import Readers

problems = []
for name, magic in (("t.pdf", b"%PDF-"), ("t.ps", b"%!PS")):
    if not os.path.exists(name) or not open(name, "rb").read(5).startswith(magic):
        problems.append(f"{name} was not written whole")

# What the tables show, in the order they come: the first table's head and
# its rows, the awkward values, the masked table's head, the listing's lines,
# both fact tables, then the notes.
IN_ORDER = ["_DBL_", "_SHT_", "_INT_", "_LNG_", "666", "99", "-123456789",
            "1.666666", "6.666666",
            "_DBL_", "_INT_", "-123456789"] + \
           [f"Batch line number: {n}" for n in range(10)] + \
           ["This is the Label", "42.666", "This is the Label", "42.666",
            "Note 1", "A really long note."]


readers = Readers(problems)
run = readers.run


def check_pages(pdf):
    count = readers.pdf_pages(pdf)
    if count < 1:
        problems.append(f"{pdf} has no pages")
    whole = ""
    for page in range(1, count + 1):
        text = readers.pdf_page_text(pdf, page)
        for wanted in ("Tables on printed pages", "The foot of every page"):
            if wanted not in text:
                problems.append(f"{pdf} page {page}: no {wanted!r}")
        whole += text
    at = 0
    for wanted in IN_ORDER:
        found = whole.find(wanted, at)
        if found < 0:
            problems.append(f"{pdf}: {wanted!r} is missing or out of its order")
        else:
            at = found


have = all(shutil.which(c) for c in ("qpdf", "pdfinfo", "pdftotext", "gs", "ps2pdf"))
if not problems and have:
    run(["qpdf", "--check", "t.pdf"])
    check_pages("t.pdf")
    run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", "t.ps"])
    run(["ps2pdf", "t.ps", "from_ps.pdf"])
    if os.path.exists("from_ps.pdf"):
        check_pages("from_ps.pdf")
elif not have:
    print("qpdf, poppler-utils or ghostscript is not installed: not checked")
if problems:
    sys.exit("\n".join(problems))
