"""LibreOffice reads t.rtf: its HTML export of the file holds two tables for
the step of two tables (and one for each note), and in its PDF of the file
(pdftotext -bbox) every value of the first table stands under its own
column's heading, the second table's values under its heading, the
ERROR banner is one word, and the tables are framed as their style asks."""
import os
import re
import shutil
import subprocess
import tempfile

from program_checks import report

problems = []
work = tempfile.mkdtemp()
shutil.copy("t.rtf", work)
profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
for kind in ("pdf", "html"):
    done = subprocess.run(["soffice", profile, "--headless", "--convert-to", kind, "t.rtf"], cwd=work,
                          capture_output=True, text=True, timeout=300)
    if done.returncode != 0 or not os.path.exists(os.path.join(work, "t." + kind)):
        problems.append(f"LibreOffice made no {kind}: {done.stdout}{done.stderr}")
if not problems:
    with open(os.path.join(work, "t.html"), encoding="utf-8", errors="replace") as f:
        html = f.read()
    tables = [t for t in re.findall(r"<table.*?</table>", html, re.S | re.I) if "_DBL_" in t]
    if len(tables) != 2:
        problems.append(f"LibreOffice finds {len(tables)} tables holding _DBL_, expected 2")
    # The style frames its tables (frame = box): each has a drawn edge on
    # every side.
    for i, t in enumerate(tables):
        for side in ("top", "bottom", "left", "right"):
            if not re.search(rf"border-{side}: [\d.]+(px|pt|in) solid", t):
                problems.append(f"table {i + 1} holding _DBL_ has no {side} border")
    page = subprocess.run(["pdftotext", "-bbox", os.path.join(work, "t.pdf"), "-"], capture_output=True,
                          text=True).stdout
    words = [(m.group(5), float(m.group(1)), float(m.group(2)), float(m.group(3)))
             for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                                  page)]

    def first(text, below=-1.0):
        found = [w for w in words if w[0] == text and w[2] > below]
        return found[0] if found else None

    def under(heading, value, below=-1.0):
        """Some word `value` below the heading overlaps it across."""
        h = first(heading, below)
        values = [w for w in words if w[0] == value and h and w[2] > h[2]]
        if not h or not values:
            problems.append(f"t.pdf: no {heading!r} or no {value!r} below it")
        elif not any(h[1] < v[3] and v[1] < h[3] for v in values):
            problems.append(f"t.pdf: no {value!r} stands under {heading!r} at x {h[1]:.0f}-{h[3]:.0f}: "
                            f"{[(round(v[1]), round(v[3])) for v in values]}")

    for heading, value in [("_SHT_", "666"), ("_INT_", "99"), ("_LNG_", "666"), ("_DBL_", "-123456789")]:
        under(heading, value)
    second = [w for w in words if w[0] == "_DBL_"]
    if len(second) >= 2:
        under("_DBL_", "1.666666", second[1][2] - 1)
    if not first("ERROR") or first("ERRO"):
        problems.append("t.pdf: the ERROR banner is not one word")
shutil.rmtree(work, ignore_errors=True)
report(problems)
