"""The contents of the run as a PDF outline, and its pages numbered "Page
k of N" by the footnote. qpdf checks both files (the
PostScript through ps2pdf); the outline has one entry per procedure with an
entry per output under it, in the order they ran; each entry goes to a page
that shows its output's text (pdftotext), no entry before its neighbour's
page; pdfinfo lists the named destination of the entries' anchor in the
PDF and in the one ghostscript makes of the PostScript. Without
the readers (scripts/install-deps --checkers) only the files themselves are
looked at."""
import json
import os
import shutil
import subprocess
import sys

problems = []
for name, magic in (("c.pdf", b"%PDF-"), ("c.ps", b"%!PS")):
    if not os.path.exists(name) or not open(name, "rb").read(5).startswith(magic):
        problems.append(f"{name} was not written whole")

# What each output shows, by procedure: the text its page must hold.
OUTPUTS = [["_DBL_", "_DBL_"], ["_DBL_"]]


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        problems.append(f"{' '.join(command)}: {done.stdout}{done.stderr}")
    return done.stdout


def page_text(pdf, page):
    return run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"])


def check_pages(pdf):
    count = 0
    for line in run(["pdfinfo", pdf]).splitlines():
        if line.startswith("Pages:"):
            count = int(line.split()[1])
    if count < 1:
        problems.append(f"{pdf} has no pages")
    for page in range(1, count + 1):
        if f"Page {page} of {count}" not in page_text(pdf, page):
            problems.append(f"{pdf} page {page}: no 'Page {page} of {count}'")


def check_outline(pdf):
    run(["qpdf", "--check", pdf])
    check_pages(pdf)
    data = json.loads(run(["qpdf", "--json", "--json-key=outlines", pdf]) or "{}")
    outline = data.get("outlines", [])
    if len(outline) != 2:
        problems.append(f"{pdf}: {len(outline)} procedure entries, not 2: {outline}")
        return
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
            if page < 1 or text not in page_text(pdf, page):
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
