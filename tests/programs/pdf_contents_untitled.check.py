"""Every outline entry of c.pdf goes to a page (qpdf --json), the page that
shows its output (pdftotext), and the printed contents line of each output
names that page's number (the body's pages are numbered from 1 after the
one contents page)."""
import json
import re

from program_checks import Readers, report

problems = []
readers = Readers(problems)
outline = json.loads(readers.run(["qpdf", "--json", "c.pdf"]) or "{}").get("outlines", [])
# The output of each entry, and a heading its page shows.
SHOWS = {"Test1": "_SHT_", "Test4": "_DBL_"}
entries = [(e["title"], e["destpageposfrom1"]) for top in outline for e in [top] + top["kids"]]
if [t for t, _ in entries] != ["The YOLTEST Procedure", "Test1", "The YOLTEST Procedure", "Test4"]:
    problems.append(f"outline entries: {entries}")
for title, page in entries:
    if not page:
        problems.append(f"the outline entry {title!r} goes to no page")
    elif title in SHOWS and SHOWS[title] not in readers.pdf_page_text("c.pdf", page):
        problems.append(f"the outline entry {title!r} goes to page {page}, which does not show its output")
contents = readers.pdf_page_text("c.pdf", 1)
for title in SHOWS:
    line = re.search(rf"^\s*{title}\s[ .]*\s(\S+)\s*$", contents, re.M)
    page = dict(entries).get(title)
    if not line or not page or line.group(1) != str(page - 1):
        problems.append(f"the contents line of {title} names page {line.group(1) if line else None}, "
                        f"its output is on body page {page - 1 if page else None}")
report(problems)
