"""The printed pages of the run: qpdf checks the PDF; on every page of it the
title, the footnote and the page number are read back; ghostscript reads the
PostScript, and the PDF it makes of it shows the same. Without the readers
(scripts/install-deps --checkers) only the files themselves are looked at."""
import os
import shutil
import sys

from program_checks import Readers

problems = []
for name, magic in (("p.pdf", b"%PDF-"), ("p.ps", b"%!PS")):
    if not os.path.exists(name) or not open(name, "rb").read(5).startswith(magic):
        problems.append(f"{name} was not written whole")


readers = Readers(problems)
run = readers.run


def check_pages(pdf):
    count = readers.pdf_pages(pdf)
    if count < 1:
        problems.append(f"{pdf} has no pages")
    for page in range(1, count + 1):
        text = readers.pdf_page_text(pdf, page)
        lines = [line.strip() for line in text.splitlines() if line.strip()]
        for wanted in ("Printed Report", "The foot of the page"):
            if wanted not in text:
                problems.append(f"{pdf} page {page}: no {wanted!r}")
        if not lines or lines[0] != str(page):
            problems.append(f"{pdf} page {page}: the number is not at its top: {lines[:1]}")


have = all(shutil.which(c) for c in ("qpdf", "pdfinfo", "pdftotext", "gs", "ps2pdf"))
if not problems and have:
    run(["qpdf", "--check", "p.pdf"])
    check_pages("p.pdf")
    run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", "p.ps"])
    run(["ps2pdf", "p.ps", "from_ps.pdf"])
    if os.path.exists("from_ps.pdf"):
        check_pages("from_ps.pdf")
elif not have:
    print("qpdf, poppler-utils or ghostscript is not installed: not checked")
if problems:
    sys.exit("\n".join(problems))
