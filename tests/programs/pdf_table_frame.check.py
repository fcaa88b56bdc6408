"""The frame of p.pdf's one table is whole: the vertical rules at the
table's leftmost and rightmost edges (the thin rectangles the page's
content stream fills; qpdf writes it uncompressed) run without a gap from
the topmost horizontal rule to the lowest."""
import re

from program_checks import Readers, report

GAP = 0.5
problems = []
readers = Readers(problems)
readers.run(["qpdf", "--qdf", "--object-streams=disable", "p.pdf", "p.qdf.pdf"])
with open("p.qdf.pdf", "rb") as f:
    stream = f.read().decode("latin-1")
rects = [tuple(map(float, m.groups())) for m in re.finditer(r"([\d.]+) ([\d.]+) ([\d.]+) ([\d.]+) re f", stream)]
vertical = [(x, y, w, h) for x, y, w, h in rects if w < 1.5 and h > 1.5]
horizontal = [(x, y, w, h) for x, y, w, h in rects if h < 1.5 and w > 1.5]
if not vertical or not horizontal:
    problems.append(f"p.pdf: {len(vertical)} vertical and {len(horizontal)} horizontal rules")
else:
    top = min(y for _, y, _, _ in horizontal)
    bottom = max(y + h for _, y, _, h in horizontal)
    for name, edge in (("left", min(x for x, _, _, _ in vertical)), ("right", max(x for x, _, _, _ in vertical))):
        reach = top
        for _, y, _, h in sorted((r for r in vertical if abs(r[0] - edge) < GAP), key=lambda r: r[1]):
            if y > reach + GAP:
                problems.append(f"p.pdf: the frame's {name} side is broken from {reach:.1f} to {y:.1f}")
            reach = max(reach, y + h)
        if reach < bottom - GAP:
            problems.append(f"p.pdf: the frame's {name} side stops at {reach:.1f}, the table ends at {bottom:.1f}")
report(problems)
