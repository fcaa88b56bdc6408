"""Reads the data set of a table with no rows with python's sqlite3
(tests/support/read_dataset.py): sound, its two variables with their
labels from the headings, and no observation."""
import sqlite3
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from read_dataset import read_data_set  # noqa: E402

names, rows, problems = read_data_set("user/none.ydat")
labels = [r[0] for r in sqlite3.connect("user/none.ydat").execute("SELECT label FROM variables ORDER BY number")]
if names != ["text", "amount"]:
    problems.append(f"variables {names}, expected ['text', 'amount']")
if [bytes(l).decode() if isinstance(l, bytes) else l for l in labels] != ["Text", "Amount"]:
    problems.append(f"labels {labels}, expected ['Text', 'Amount']")
if rows:
    problems.append(f"{len(rows)} observations, expected none")
for p in problems:
    print("none:", p)
sys.exit(1 if problems else 0)
