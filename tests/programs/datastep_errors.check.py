"""e.csv holds the rows read before the bad record, twice (the step's own
table and the program's), and nothing after the table was ended."""
import csv

from program_checks import report

with open("e.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
expected = [["a", "b"], ["1", "2"], [], ["a", "b"], ["1", "2"]]
report([None if rows == expected else f"e.csv holds {rows}, expected {expected}"])
