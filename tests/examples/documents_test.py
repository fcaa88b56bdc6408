"""Runs examples/documents.yol the way `make run` does and checks what it
leaves: a clean run; documents.csv read with python's csv module holds the
document listing (the tour's document) and the properties listing of every
level, each stored table with its template; documents.html, which xmllint
reads, lists the second document (the copied table and the note placed
before it) and shows the replayed table with the note's text.
Called as: documents_test.py YOL PROGRAM WORK"""
import csv
import os
import shutil
import subprocess
import sys

yol, program, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(work, "user"))
env = dict(os.environ, YOL_USER=os.path.join(work, "user"))
run = subprocess.run([yol, "--log", "log.txt", program], cwd=work, env=env, capture_output=True, text=True)
with open(os.path.join(work, "log.txt"), encoding="utf-8") as f:
    log = f.read()
problems = []
if run.returncode != 0 or "ran without errors" not in log:
    problems.append(f"the run failed ({run.returncode}):\n{log}")

with open(os.path.join(work, "documents.csv"), newline="", encoding="utf-8") as f:
    rows = [r for r in csv.reader(f) if r]
docs = [r for r in rows if len(r) == 5 and r[0] != "Obs"]
if [r[1] for r in docs] != ["Out.Tour"]:
    problems.append(f"the document listing names {[r[1] for r in docs]}, not Out.Tour")
props = [r for r in rows if len(r) == 9 and r[0] != "Obs"]
tables = [(r[1], r[8]) for r in props if r[2] == "Table"]
expected = [("YOLTEST\\Test1", "yol.test.table2"), ("YOLTEST\\Test1#2", "yol.test.table3"),
            ("YOLTEST#2\\ByGroup1\\Test1", "yol.test.table2"), ("YOLTEST#2\\ByGroup2\\Test1", "yol.test.table2")]
if tables != expected:
    problems.append(f"the properties listing's tables are {tables}, not {expected}")

page_file = os.path.join(work, "documents.html")
lint = subprocess.run(["xmllint", "--html", "--noout", page_file], capture_output=True, text=True)
if lint.returncode != 0:
    problems.append(f"xmllint: {lint.stderr}")
with open(page_file, encoding="utf-8") as f:
    page = f.read()
for text in ["Picked\\Remark", "Picked\\Test1", "Picked from the tour by hand", "-123456789"]:
    if text not in page:
        problems.append(f"documents.html lacks {text!r}")
if page.find("Picked from the tour by hand") > page.find("-123456789"):
    problems.append("the note does not come before the replayed table")
if problems:
    print("\n".join(problems))
    sys.exit(1)
