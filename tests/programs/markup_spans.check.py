"""Checks the spanned headings of markup_spans.yol in the programs their users
read them with: python's csv module finds three fields on every row (the
places a span covers are empty, never a filler word), and pdflatex typesets
the LaTeX, whose rows hold as many cells as its longtable declares columns,
and pdftotext -bbox finds each value under its own column's heading."""
import csv
import re
import shutil
import subprocess
import tempfile

from program_checks import report

problems = []

with open("t.csv", newline="", encoding="utf-8") as f:
    rows = [r for r in csv.reader(f) if r]
expected = [["", "Sex", ""], ["", "F", "M"], ["", "Mean", "Mean"], ["12", "  152.50", "  160.25"],
            ["13", "  158.75", "  171.12"]]
if rows != expected:
    problems.append(f"t.csv: rows {rows}, expected {expected}")

with open("t.tex", encoding="utf-8") as f:
    tex = f.read()
spec = re.search(r"\\begin\{longtable\}\{([lrc]+)\}", tex)
if not spec:
    problems.append("t.tex: no longtable with a column description")
else:
    body = tex[spec.end():tex.index("\\end{longtable}")]
    for line in body.splitlines():
        if not line.endswith("\\\\"):
            continue
        cells = line[:-2].split(" & ")
        width = sum(int(m.group(1)) if (m := re.match(r"\\multicolumn\{(\d+)\}", c.strip())) else 1 for c in cells)
        if width != len(spec.group(1)):
            problems.append(f"t.tex: {line!r} fills {width} columns of {len(spec.group(1))}")

work = tempfile.mkdtemp()
shutil.copy("t.tex", work)
done = subprocess.run(["pdflatex", "-halt-on-error", "-interaction=nonstopmode", "t.tex"], cwd=work,
                      capture_output=True, text=True)
if done.returncode != 0:
    problems.append(f"pdflatex t.tex failed:\n{done.stdout[-2000:]}")
else:
    page = subprocess.run(["pdftotext", "-bbox", f"{work}/t.pdf", "-"], capture_output=True, text=True).stdout
    words = [(m.group(5), float(m.group(1)), float(m.group(3)))
             for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                                  page)]

    def spans(text):
        return [(x0, x1) for w, x0, x1 in words if w == text]

    # F stands over the first value column, M over the second.
    for heading, value in [("F", "152.50"), ("F", "158.75"), ("M", "160.25"), ("M", "171.12")]:
        h, v = spans(heading), spans(value)
        if not h or not v or not any(hx0 < vx1 and vx0 < hx1 for hx0, hx1 in h for vx0, vx1 in v):
            problems.append(f"t.pdf: {value} does not stand under {heading}: {h} {v}")
shutil.rmtree(work)
report(problems)
