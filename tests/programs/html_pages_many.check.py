"""The pages file of 150 outputs: its lists nest two deep at most and close
as they open, it lists the 150 pages, and both files end whole."""
import re
import sys

pages = open("p.html", encoding="utf-8").read()
depth = deepest = 0
for tag in re.findall(r"</?dl>", pages):
    depth += -1 if tag.startswith("</") else 1
    deepest = max(deepest, depth)
    if depth < 0:
        sys.exit("p.html closes a list it never opened")
problems = []
if depth != 0:
    problems.append(f"p.html leaves {depth} lists open")
if deepest > 2:
    problems.append(f"p.html nests lists {deepest} deep")
listed = len(re.findall(r">Page\xa0\d+</a>", pages))
if listed != 150:
    problems.append(f"p.html lists {listed} pages, not 150")
for name in ("p.html", "b.html"):
    if not open(name, encoding="utf-8").read().rstrip().endswith("</HTML>"):
        problems.append(f"{name} does not end whole")
if problems:
    sys.exit("\n".join(problems))
