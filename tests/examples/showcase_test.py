"""Runs examples/showcase.yol the way `make run` does (from out/, with the CSV
file in examples/ beside it) and checks every file it writes with the
program its users open it with: xmllint reads the HTML pages and the XML,
LibreOffice converts the WORD file and pdftotext reads the result, pdftotext
reads the PDF, python's csv reads the CSV files, python's sqlite3 reads the
data sets (sound, their rows as written), and sqlite3's integrity check
passes on the document store.
Called as: showcase_test.py YOL PROGRAM WORK"""
import csv
import glob
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

yol, program, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
out = os.path.join(work, "out")
os.makedirs(os.path.join(out, "user"))
os.makedirs(os.path.join(work, "examples"))
shutil.copy(os.path.join(os.path.dirname(program), "showcase.csv"), os.path.join(work, "examples"))
env = dict(os.environ, YOL_USER=os.path.join(out, "user"))
run = subprocess.run([yol, "--log", "log.txt", program], cwd=out, env=env, capture_output=True, text=True)
with open(os.path.join(out, "log.txt"), encoding="utf-8") as f:
    log = f.read()
problems = []
if run.returncode != 0 or "ran without errors" not in log:
    problems.append(f"the run failed ({run.returncode}):\n{log}\n{run.stderr[-3000:]}")


def path(name):
    return os.path.join(out, name)


def text_of(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        problems.append(f"{command[0]}: {done.stderr}")
    return " ".join(done.stdout.split())


# What every destination must show: a fact, a matrix value, an equation, the
# self-test's table, and a row of the CSV file.
SHOWN = ("12.345 fd=1", "20.01", "2.1*X1 + 3.2*X2 - 4.2*X3", "-123456789", "South")

# The replayed page holds what the document kept: the tables and notes, the
# fact tables and the equations.
KEPT = ("Smilee", "-123456789", "YOLTEST\\Test1", "12.345 fd=1", "2.1*X1 + 3.2*X2 - 4.2*X3")
for page, shown in (("showcase.html", SHOWN), ("showcase_replay.html", KEPT)):
    lint = subprocess.run(["xmllint", "--html", "--noout", path(page)], capture_output=True, text=True)
    if lint.returncode != 0 or "error" in lint.stderr:
        problems.append(f"xmllint {page}: {lint.stderr[:2000]}")
    with open(path(page), encoding="utf-8") as f:
        html = f.read()
    for text in shown:
        if text not in html:
            problems.append(f"{page} lacks {text!r}")

lint = subprocess.run(["xmllint", "--noout", path("showcase.xml")], capture_output=True, text=True)
if lint.returncode != 0:
    problems.append(f"xmllint showcase.xml: {lint.stderr[:2000]}")

pdf = text_of(["pdftotext", "-enc", "UTF-8", path("showcase.pdf"), "-"])
for text in SHOWN:
    if text not in pdf:
        problems.append(f"showcase.pdf does not show {text!r}")

profile = tempfile.mkdtemp(prefix="showcase_office_")
try:
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                    "--outdir", path("word"), path("showcase.rtf")], check=True, capture_output=True, timeout=300)
    word = text_of(["pdftotext", "-enc", "UTF-8", os.path.join(path("word"), "showcase.pdf"), "-"])
    for text in ("The yol showcase", "-123456789", "South"):
        if text not in word:
            problems.append(f"showcase.rtf through LibreOffice does not show {text!r}")
finally:
    shutil.rmtree(profile, ignore_errors=True)

with open(path("showcase.csv"), newline="", encoding="utf-8") as f:
    rows = [r for r in csv.reader(f) if r]
if ["South", "Q2", "141", "16920"] not in rows:
    problems.append("showcase.csv lacks the CSV file's row South, Q2")
with open(path("showcase_again.csv"), newline="", encoding="utf-8") as f:
    again = [r for r in csv.reader(f) if r]
if ["-123456789", "-3", "7", "6"] not in again:
    problems.append(f"showcase_again.csv is not the stored table: {again}")

# The data sets OUTPUT wrote, named in the log, each a sound SQLite file.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from read_dataset import read_data_set  # noqa: E402

kept = [line for line in log.splitlines() if line.startswith("The data sets written:")]
names = kept[0].split(":", 1)[1].split() if kept else []
if len(names) < 2:
    problems.append(f"the log names no data sets: {kept}")
for name in names:
    member = name.split(".", 1)[1].lower()
    files = glob.glob(os.path.join(out, member + ".*"))
    if not files:
        problems.append(f"no file of the data set {name}")
        continue
    variables, data, found = read_data_set(files[0])
    problems += [f"{name}: {p}" for p in found]
    if not data:
        problems.append(f"{name} holds no rows")

for store in glob.glob(path("showcase.yis")) or ["showcase.yis is missing"]:
    if not os.path.exists(store):
        problems.append(store)
        continue
    check = subprocess.run(["sqlite3", store, "PRAGMA integrity_check"], capture_output=True, text=True)
    if check.stdout.strip() != "ok":
        problems.append(f"sqlite3 integrity_check on {store}: {check.stdout}{check.stderr}")

if problems:
    print("\n".join(problems))
    sys.exit(1)
