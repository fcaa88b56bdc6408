"""A program's own rows against a table template's rows of the same data
set: the CSV files are equal byte for byte, and every body cell of the HTML
tables is the same markup, in the same order. (The heading cells differ as
the destinations were told: a heading given as a column's text carries no
style of its own, and a program's cells carry no vertical justification.)"""
import re

from program_checks import read, report

problems = []
if read("view.csv") != read("rows.csv"):
    problems.append(f"the CSV files differ:\n{read('view.csv')}\n---\n{read('rows.csv')}")


def body_cells(name):
    page = read(name)
    body = re.search(r"<tbody>(.*?)</tbody>", page, re.S)
    return re.findall(r"<TD[^\n]*</TD>", body.group(1)) if body else []


view, rows = body_cells("view.html"), body_cells("rows.html")
if not view or len(view) != 6:
    problems.append(f"view.html has {len(view)} body cells, expected 6")
elif view != rows:
    problems.append("the body cells differ:\n" + "\n".join(f"{a}\n{b}" for a, b in zip(view, rows) if a != b))
report(problems)
