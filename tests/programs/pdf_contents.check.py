"""The contents of the run as a PDF outline and as printed contents pages,
and the body's pages numbered "Page k of N" by the footnote. qpdf checks
both files (the PostScript through ps2pdf); the printed contents come first
(their pages numbered i, ii, ...), each entry with dot leaders and the
number of the body page its output is on; the outline has one entry per
procedure with an entry per output under it, in the order they ran; each
entry goes to a page in the file that shows its output's text (pdftotext)
and that the printed entry names, no entry before its neighbour's page;
pdfinfo lists the named destination of the entries' anchor in the PDF and
in the one ghostscript makes of the PostScript. Without the readers
(scripts/install-deps --checkers) only the files themselves are looked
at."""
import json
import os
import re
import shutil
import sys

from program_checks import Readers

problems = []
for name, magic in (("c.pdf", b"%PDF-"), ("c.ps", b"%!PS")):
    if not os.path.exists(name) or not open(name, "rb").read(5).startswith(magic):
        problems.append(f"{name} was not written whole")

# What each output shows, by procedure: the text its page must hold.
OUTPUTS = [["_DBL_", "_DBL_"], ["_DBL_"]]

readers = Readers(problems)
run = readers.run


def check_pages(pdf):
    """The contents pages first, then the body numbered from 1; the number
    of contents pages."""
    count = readers.pdf_pages(pdf)
    if count < 1:
        problems.append(f"{pdf} has no pages")
        return 0
    if "Table of Contents" not in readers.pdf_page_text(pdf, 1):
        problems.append(f"{pdf}: the printed contents do not come first")
    contents = 0
    while contents < count and "Page 1 of" not in readers.pdf_page_text(pdf, contents + 1):
        contents += 1
    if contents == 0 or contents == count:
        problems.append(f"{pdf}: {contents} contents pages of {count}")
        return contents
    body = count - contents
    for page in range(1, body + 1):
        if f"Page {page} of {body}" not in readers.pdf_page_text(pdf, contents + page):
            problems.append(f"{pdf} page {contents + page}: no 'Page {page} of {body}'")
    return contents


ENTRY = re.compile(r"^\s*(\S.*?)\s*(?:\.\s*){3,}(\d+)\s*$")


def printed_entries(pdf, contents):
    """The (label, page) of each printed contents line, in order."""
    entries = []
    for page in range(1, contents + 1):
        for line in readers.pdf_page_text(pdf, page).splitlines():
            m = ENTRY.match(line)
            if m:
                entries.append((m.group(1), int(m.group(2))))
    return entries


def check_outline(pdf):
    run(["qpdf", "--check", pdf])
    contents = check_pages(pdf)
    printed = printed_entries(pdf, contents)
    data = json.loads(run(["qpdf", "--json", "--json-key=outlines", pdf]) or "{}")
    outline = data.get("outlines", [])
    if len(outline) != 2:
        problems.append(f"{pdf}: {len(outline)} procedure entries, not 2: {outline}")
        return
    flat = []
    for procedure in outline:
        flat.append(procedure)
        flat.extend(procedure.get("kids", []))
    if len(printed) != len(flat):
        problems.append(f"{pdf}: {len(printed)} printed contents entries, {len(flat)} in the outline: {printed}")
    for (label, shown), node in zip(printed, flat):
        page = node.get("destpageposfrom1") or 0
        if shown + contents != page:
            problems.append(f"{pdf}: the printed entry {label!r} names page {shown}, its output is on body page "
                            f"{page - contents}")
    last = 0
    for procedure, wanted in zip(outline, OUTPUTS):
        kids = procedure.get("kids", [])
        if len(kids) != len(wanted):
            problems.append(f"{pdf}: {procedure.get('title')!r} has {len(kids)} entries, not {len(wanted)}")
            continue
        if procedure.get("destpageposfrom1") != kids[0].get("destpageposfrom1"):
            problems.append(f"{pdf}: {procedure.get('title')!r} is not on its first output's page")
        for kid, text in zip(kids, wanted):
            page = kid.get("destpageposfrom1") or 0
            if page < last:
                problems.append(f"{pdf}: {kid.get('title')!r} on page {page}, before the entry above it")
            last = page
            if page < 1 or text not in readers.pdf_page_text(pdf, page):
                problems.append(f"{pdf}: {kid.get('title')!r} goes to page {page}, which lacks {text!r}")


def check_dests(pdf):
    dests = run(["pdfinfo", "-dests", pdf])
    if '"IDX"' not in dests:
        problems.append(f"{pdf}: no destination IDX:\n{dests}")


have = all(shutil.which(c) for c in ("qpdf", "pdfinfo", "pdftotext", "ps2pdf"))
if not problems and have:
    check_outline("c.pdf")
    check_dests("c.pdf")
    run(["ps2pdf", "c.ps", "from_ps.pdf"])
    if os.path.exists("from_ps.pdf"):
        check_outline("from_ps.pdf")
        check_dests("from_ps.pdf")
elif not have:
    print("qpdf, poppler-utils or ghostscript is not installed: not checked")
if problems:
    sys.exit("\n".join(problems))
