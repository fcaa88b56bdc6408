"""Each file holds each group's by-line once, before that group's table:
python's csv reads g.csv and replay.csv (the replay keeps both groups); the
web page, the LaTeX file and the markup trace hold each by-line once (the
trace writes a by-line event's start and finish on a line each), and the
trace has no by-line after the procedure ends."""
import csv

from program_checks import report

TABLE = [["_DBL_", "_SHT_", "_INT_", "_LNG_"], [".", "666", "1", "3"], ["2", "3", "99", "666"],
         ["3", "12", "6", "5"], ["-123456789", "-3", "7", "6"]]
problems = []
for name in ("g.csv", "replay.csv"):
    with open(name, newline="", encoding="utf-8") as f:
        rows = [r for r in csv.reader(f) if r]
    if rows != [["Region=North"], *TABLE, ["Region=South"], *TABLE]:
        problems.append(f"{name} reads back as {rows}")
for name, per_line in (("g.html", 1), ("g.tex", 1), ("g.xml", 2)):
    text = open(name, encoding="utf-8").read()
    for line in ("Region=North", "Region=South"):
        if text.count(line) != per_line and name != "g.xml":
            problems.append(f"{name}: {line} {text.count(line)} times")
    if name == "g.xml":
        bylines = [l for l in text.splitlines() if l.startswith("byline ")]
        values = [l.split("value=")[1].split()[0] for l in bylines]
        if values != ["Region=North"] * 2 + ["Region=South"] * 2:
            problems.append(f"g.xml: by-line events {values}")
        after = text.split("proc finish", 1)[1] if "proc finish" in text else ""
        if "byline" in after:
            problems.append("g.xml: a by-line after the procedure ended")
report(problems)
