"""Where the printed page puts things, read back by the PDF tools: on the
letter page (612 x 792 points) of half-inch (36 point) margins, pdftotext
-bbox finds the page number ending at the right margin (x = 576), the centred
title centred on the sheet (x = 306) and the footnote above the bottom margin
(y <= 757, the letters' box included); qpdf --json finds the title's link rectangle around the title in
points, the catalog's page mode /UseOutlines and the outline's folder with a
positive (open) count; pdfinfo finds no document title."""
import json
import re
import shutil
import sys

from program_checks import Readers, report

problems = []
readers = Readers(problems)
if not all(shutil.which(c) for c in ("qpdf", "pdfinfo", "pdftotext")):
    print("qpdf or poppler-utils is not installed: not checked")
    sys.exit(0)

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')
words = [(float(a), float(b), float(c), float(d), t)
         for a, b, c, d, t in WORD.findall(readers.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", "g.pdf", "-"]))]


def near(value, wanted, what):
    if abs(value - wanted) > 1.0:
        problems.append(f"{what} at {value:.1f}, expected {wanted}")


def line_of(*texts):
    found = [w for w in words if w[4] in texts]
    if len(found) != len(texts):
        problems.append(f"the words {texts} are not all on page 1: {[w[4] for w in words]}")
        return None
    return min(w[0] for w in found), min(w[1] for w in found), max(w[2] for w in found), max(w[3] for w in found)


number = [w for w in words if w[4] == "1" and w[1] < 36]
if len(number) != 1:
    problems.append(f"no page number in the top margin: {words[:3]}")
else:
    near(number[0][2], 576, "the page number's right edge")
title = line_of("Centred", "Title")
if title:
    near((title[0] + title[2]) / 2, 306, "the title's centre")
foot = line_of("The", "footnote")
if foot and foot[3] > 757:
    problems.append(f"the footnote reaches y = {foot[3]:.1f}, into the bottom margin")

# Each object's dictionary (a stream's too), by "obj:n 0 R".
listed = json.loads(readers.run(["qpdf", "--json", "--json-key=qpdf", "g.pdf"]) or "{}").get("qpdf", [{}, {}])[1]
objects = {k: v.get("value", v.get("stream", {}).get("dict")) for k, v in listed.items()}
links = [o for o in objects.values() if isinstance(o, dict) and o.get("/Subtype") == "/Link"]
if not links:
    problems.append("the title has no link")
for link in links:
    x0, y0, x1, y1 = link.get("/Rect", [0, 0, 0, 0])
    if not (0 <= x0 < x1 <= 612 and 0 <= y0 < y1 <= 792):
        problems.append(f"a link rectangle off the page: {link.get('/Rect')}")
    elif title and not (x0 - 3 <= title[0] and title[2] <= x1 + 3 and y0 - 3 <= 792 - title[3] and 792 - title[1] <= y1 + 3):
        problems.append(f"the link {link.get('/Rect')} does not cover the title {title}")
catalogs = [o for o in objects.values() if isinstance(o, dict) and o.get("/Type") == "/Catalog"]
if not catalogs or catalogs[-1].get("/PageMode") != "/UseOutlines":
    problems.append(f"the catalog opens no outline: {catalogs}")
counted = [o for o in objects.values() if isinstance(o, dict) and "/Count" in o and "/Title" in o]
if not counted or any(o["/Count"] <= 0 for o in counted):
    problems.append(f"outline folders not open: {[o.get('/Count') for o in counted]}")
info = readers.run(["pdfinfo", "g.pdf"])
if re.search(r"^Title:", info, re.M):
    problems.append("the file has a title no program gave: " + re.search(r"^Title:.*$", info, re.M).group(0))
report(problems)
