"""Runs examples/tour.yol the way `make run` does and checks what it leaves:
a clean run, and an HTML page xmllint reads whose data tables are the ones
the tour sends (the excluded table is not among them), whose titles (macro
variables resolved) and footnote frame each step once, and whose body holds
the batch listing's first lines before the fact tables that ended it, and
each data table but the fact tables a heading row above its data (the labels
of the data columns, or their names); the listing's later lines go to the procedure
output. The same report in tour.rtf: where LibreOffice is installed, its PDF
shows the titles, the footnote, the listing's lines and the tables' values.
And printed, in tour.pdf: qpdf checks it, and on every page pdftotext finds
the titles and the footnote; the tables' heads and values, the listing's
lines and the notes come in the order the tour sent them. The graph at the
end is a picture in each of the three.
Called as: tour_test.py YOL TOUR WORK"""
import os
import shutil
import subprocess
import sys
from html.parser import HTMLParser

# The body's font element wraps the tables: xmllint's one known complaint.
KNOWN_LINT = "Unexpected end tag : font"
# Rows x columns of each data table, in order: table2, table3, the masked
# table5, the two fact tables of the batch case, then table4 alone.
EXPECTED_SHAPES = [(4, 4), (7, 1), (4, 2), (3, 2), (3, 2), (7, 1)]
# The heading row of each, in the same order.
# Fact tables have no heading row: their columns carry no labels.
EXPECTED_HEADINGS = [["_DBL_", "_SHT_", "_INT_", "_LNG_"], ["_DBL_"], ["_DBL_", "_INT_"], [], [], ["_DBL_"]]
# Texts every page carries, and the listing's lines.
PAGE_TEXTS = ["<b>A tour of yol</b>", "<b>Prepared by the yol team in 2026</b>",
              ">Every table below was written by the self-test procedure.<"]
LISTING = [f"Batch line number: {n}" for n in range(10)]
PRINTED = [f"Batch line number: {n}" for n in range(10, 25)]
# The steps that send output: two tables, the masked table, the listing, the
# notes, the selection, the graph.
STEPS = 6


class Shapes(HTMLParser):
    """Per data table: the cells of each body row counted, and the texts of
    the heading row's cells (the rows of its thead) kept."""

    def __init__(self):
        super().__init__()
        self.shapes, self.headings, self.open = [], [], []
        self.in_head = self.in_cell = False

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            data = any(k == "rules" and (v or "").lower() == "all" for k, v in attrs)
            self.open.append(data)
            if data:
                self.shapes.append([])
                self.headings.append([])
        elif self.open and self.open[-1]:
            if tag == "thead":
                self.in_head = True
            elif tag == "tr" and not self.in_head:
                self.shapes[-1].append(0)
            elif tag in ("td", "th"):
                self.in_cell = True
                if self.in_head:
                    self.headings[-1].append("")
                else:
                    self.shapes[-1][-1] += 1

    def handle_data(self, data):
        if self.in_head and self.in_cell and self.headings and self.headings[-1]:
            self.headings[-1][-1] += data.strip()

    def handle_endtag(self, tag):
        if tag == "table" and self.open:
            self.open.pop()
        elif tag == "thead":
            self.in_head = False
        elif tag in ("td", "th"):
            self.in_cell = False


def main():
    yol, tour, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "user"))
    env = dict(os.environ, YOL_USER=os.path.join(work, "user"))
    run = subprocess.run([yol, "--log", "log.txt", tour], cwd=work, env=env, capture_output=True, text=True)
    problems = []
    log = open(os.path.join(work, "log.txt"), encoding="utf-8").read()
    if run.returncode != 0 or "tour.yol ran without errors." not in log:
        problems.append(f"the tour did not run cleanly (status {run.returncode}):\n{log}")
    page = os.path.join(work, "tour.html")
    if not os.path.isfile(page):
        problems.append("the tour wrote no tour.html")
    else:
        lint = subprocess.run(["xmllint", "--html", "--noout", page], capture_output=True, text=True)
        complaints = [l for l in lint.stderr.splitlines() if "parser error" in l and KNOWN_LINT not in l]
        if complaints:
            problems.append("xmllint: " + "\n".join(complaints))
        text = open(page, encoding="utf-8").read()
        counts = {t: text.count(t) for t in PAGE_TEXTS}
        if set(counts.values()) != {STEPS}:
            problems.append(f"titles and footnote on the pages: {counts}, expected {STEPS} of each")
        if any(line not in text for line in LISTING) or any(line in text for line in PRINTED):
            problems.append("the body does not hold exactly the batch listing's first ten lines")
        elif text.index(LISTING[-1]) > text.index("This is the Label"):
            problems.append("the batch listing does not come before the fact tables made while it was open")
        if any(line not in run.stdout for line in PRINTED):
            problems.append("the listing's later lines are not in the procedure output:\n" + run.stdout)
        parser = Shapes()
        parser.feed(text)
        shapes = [(len(rows), rows[0] if rows else 0) for rows in parser.shapes]
        if shapes != EXPECTED_SHAPES or any(len(set(rows)) > 1 for rows in parser.shapes):
            problems.append(f"data tables {parser.shapes}, expected shapes {EXPECTED_SHAPES}")
        if parser.headings != EXPECTED_HEADINGS:
            problems.append(f"heading rows {parser.headings}, expected {EXPECTED_HEADINGS}")
    problems += graph_problems(work)
    problems += rtf_problems(work)
    problems += pdf_problems(work)
    for p in problems:
        print(p)
    return 1 if problems else 0


class Pictures(HTMLParser):
    """The attributes of every img of a page."""

    def __init__(self):
        super().__init__()
        self.found = []

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.found.append(dict(attrs))


def graph_problems(work):
    """The graph step's picture, once in each report: the page's one img
    names a file beside it that ImageMagick reads at the size the page
    states; the printed report holds one picture (pdfimages), the RTF file
    one PNG picture."""
    problems = []
    page = os.path.join(work, "tour.html")
    if os.path.isfile(page):
        parser = Pictures()
        parser.feed(open(page, encoding="utf-8").read())
        if len(parser.found) != 1:
            problems.append(f"tour.html shows {len(parser.found)} pictures, not the graph's one")
        for img in parser.found:
            picture = os.path.join(work, img.get("src", ""))
            if not os.path.isfile(picture) or os.path.getsize(picture) == 0:
                problems.append(f"tour.html: the picture {img.get('src')!r} is not there")
            elif shutil.which("identify"):
                size = subprocess.run(["identify", "-format", "%w %h", picture], capture_output=True, text=True)
                if size.stdout.split() != [img.get("width"), img.get("height")]:
                    problems.append(f"tour.html: {img.get('src')} is {size.stdout}{size.stderr}, "
                                    f"the page says {img.get('width')} {img.get('height')}")
    rtf = os.path.join(work, "tour.rtf")
    if os.path.isfile(rtf) and open(rtf, "rb").read().count(b"\\pngblip") != 1:
        problems.append("tour.rtf does not hold the graph's one PNG picture")
    pdf = os.path.join(work, "tour.pdf")
    if os.path.isfile(pdf) and shutil.which("pdfimages"):
        listing = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True).stdout
        if len(listing.splitlines()[2:]) != 1:
            problems.append(f"tour.pdf does not hold the graph's one picture:\n{listing}")
    return problems


def rtf_problems(work):
    rtf = os.path.join(work, "tour.rtf")
    if not os.path.isfile(rtf) or not open(rtf, "rb").read().startswith(b"{\\rtf1"):
        return ["the tour wrote no tour.rtf"]
    if not (shutil.which("soffice") and shutil.which("pdftotext")):
        return []
    profile = os.path.join(work, "soffice-profile")
    # Beside the tour's own tour.pdf, in a folder of its own.
    converted = os.path.join(work, "from_rtf")
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                    "--outdir", converted, rtf], check=True, capture_output=True, timeout=600)
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", os.path.join(converted, "tour.pdf"), "-"], check=True,
                          capture_output=True, text=True).stdout
    wanted = ["A tour of yol", "Prepared by the yol team in 2026", "Every table below was written by the self-test",
              LISTING[0], LISTING[-1], "This is the Label", "_DBL_"]
    return [f"the RTF report does not show {w!r}" for w in wanted if w not in text]


def pdf_problems(work):
    pdf = os.path.join(work, "tour.pdf")
    if not os.path.isfile(pdf) or not open(pdf, "rb").read(5).startswith(b"%PDF-"):
        return ["the tour wrote no tour.pdf"]
    if not all(shutil.which(c) for c in ("qpdf", "pdfinfo", "pdftotext")):
        return []
    problems = []
    checked = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    if checked.returncode != 0:
        problems.append("qpdf: " + checked.stdout + checked.stderr)
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    pages = int(next((l.split()[1] for l in info.splitlines() if l.startswith("Pages:")), "0"))
    whole = ""
    for page in range(1, pages + 1):
        text = subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"],
                              capture_output=True, text=True).stdout
        for wanted in ("A tour of yol", "Prepared by the yol team in 2026",
                       "Every table below was written by the self-test procedure."):
            if wanted not in text:
                problems.append(f"tour.pdf page {page} does not show {wanted!r}")
        whole += text
    in_order = ["_DBL_", "_SHT_", "_INT_", "_LNG_", "666", "-123456789", "1.666666", "_DBL_", "_INT_"] + LISTING + \
               ["This is the Label", "42.666", "This is the Label", "Note 1", "A really long note."]
    at = 0
    for wanted in in_order:
        found = whole.find(wanted, at)
        if found < 0:
            problems.append(f"tour.pdf: {wanted!r} is missing or out of its order")
        else:
            at = found
    if pages < 1:
        problems.append("tour.pdf has no pages")
    return problems


sys.exit(main())
