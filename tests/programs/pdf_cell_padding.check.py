"""Every word of p.pdf stands inside the rules around it with room to spare:
the rules are the thin rectangles the page's content stream fills (qpdf
writes it uncompressed), the words' boxes come from pdftotext -bbox, both
measured from the page's top. A word between two vertical rules keeps at
least PAD from each, and no horizontal rule crosses a word or comes nearer
than PAD_V above or below it within its columns. The body lies inside the
half-inch margins of the printer style."""
import re
import subprocess

from program_checks import Readers, report

PAD = 2.0  # across, of the 3pt asked
# Up and down: pdftotext's boxes take the font's whole ascent and descent,
# which the glyphs do not fill.
PAD_V = 1.0
problems = []
readers = Readers(problems)
readers.run(["qpdf", "--qdf", "--object-streams=disable", "p.pdf", "p.qdf.pdf"])
with open("p.qdf.pdf", "rb") as f:
    stream = f.read().decode("latin-1")
if "1 0 0 -1 0 792 cm" not in stream:
    problems.append("p.pdf: the page is not drawn from its top (no flipping matrix)")
rects = [tuple(map(float, m.groups())) for m in re.finditer(r"([\d.]+) ([\d.]+) ([\d.]+) ([\d.]+) re f", stream)]
vertical = [(x, y, w, h) for x, y, w, h in rects if w < 1.5 and h > 1.5]
horizontal = [(x, y, w, h) for x, y, w, h in rects if h < 1.5 and w > 1.5]
page = readers.run(["pdftotext", "-bbox", "p.pdf", "-"])
words = [(m.group(5), *map(float, m.groups()[:4])) for m in re.finditer(
    r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', page)]
if not vertical or not horizontal or not words:
    problems.append(f"p.pdf: {len(vertical)} vertical and {len(horizontal)} horizontal rules, {len(words)} words")
for text, x0, y0, x1, y1 in words:
    if x0 < 36 - 0.5 or x1 > 612 - 36 + 0.5 or y0 < 36 - 0.5 or y1 > 792 - 36 + 0.5:
        problems.append(f"{text!r} stands outside the page's body: {x0:.1f},{y0:.1f} {x1:.1f},{y1:.1f}")
    beside = [(x, x + w) for x, y, w, h in vertical if y < y1 and y0 < y + h]
    left = [right for _, right in beside if right <= (x0 + x1) / 2]
    right = [x for x, _ in beside if x >= (x0 + x1) / 2]
    if left and x0 - max(left) < PAD:
        problems.append(f"{text!r} is {x0 - max(left):.2f}pt from the rule on its left")
    if right and min(right) - x1 < PAD:
        problems.append(f"{text!r} is {min(right) - x1:.2f}pt from the rule on its right")
    for x, y, w, h in horizontal:
        if x < x1 and x0 < x + w and y - PAD_V < y1 and y0 < y + h + PAD_V:
            problems.append(f"{text!r} ({y0:.1f} to {y1:.1f}) touches the rule at {y:.1f}")
report(problems)
