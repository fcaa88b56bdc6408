"""Reads the data sets output_datasets_more.yol kept with python's sqlite3
(tests/support/read_dataset.py: integrity check, row checksums, the records
as the variables table describes them) and compares each with the
observations its output must give: the listing's ten lines with their
carriage controls, the by-groups' table with the by-line first, the
equation's value and terms under their left-hand side; the crosstab
and the report table leave no data set."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from read_dataset import read_data_set  # noqa: E402

TABLE = [[None, 666.0, 1.0, 3.0], [2.0, 3.0, 99.0, 666.0], [3.0, 12.0, 6.0, 5.0], [-123456789.0, -3.0, 7.0, 6.0]]
NO_TERM = " " * 80
EXPECTED = {
    "listing": (["type", "batch"],
                [["1" if i == 0 else " ", f"Batch line number: {i}"] for i in range(10)]),
    "groups": (["LABEL", "_DBL_", "_SHT_", "_INT_", "_LNG_"],
               [[f"Region={region}"] + row for region in ("North", "South") for row in TABLE]),
    # The value's observation has a blank term (its variable is 80 long).
    "equation": (["LeftHandSide", "Coefficient", "Term"],
                 [["lhs1", 0.0, NO_TERM], ["lhs1", 2.1, "X1"], ["lhs1", 3.2, "X2"], ["lhs1", -4.2, "X3"],
                  ["lhs2", 0.0, NO_TERM], ["lhs2", -4.2, "X3"], ["lhs3", 0.0, NO_TERM]]),
}

failures = []
for member, (names, rows) in EXPECTED.items():
    got_names, got_rows, problems = read_data_set(f"user/{member}.ydat")
    failures += [f"{member}: {p}" for p in problems]
    if got_names != names:
        failures.append(f"{member}: variables {got_names}, expected {names}")
    plain = [[v.rstrip() if isinstance(v, str) and v.strip() else v for v in row] for row in got_rows]
    if plain != rows:
        failures.append(f"{member}: observations {plain}, expected {rows}")
for member in ("crosstab", "report"):
    if Path(f"user/{member}.ydat").exists():
        failures.append(f"{member}: a data set was written for an output the destination does not write")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
