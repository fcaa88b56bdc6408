"""Checks the files the dux cases write, apart from the comparison of the log:
the HTML page is well-formed to xmllint, the CSV file reads with python's csv
module, and its tables hold the cases' data: the facts of the factoids, the
row-wise and column-wise seven by seven matrix, the reciprocal callback
matrix, the diagonal matrices, the stacked matrices' columns and the three
equations, a line each with its left-hand side and its terms (the last in
the format of its own template). The batch's plain lines and the equations
reach the HTML body."""
import csv
import subprocess
import sys

PAGE = "dux.html"
CSV = "dux.csv"

# The 52 tables in order; a few of them are checked cell by cell.
TABLES = 52


def tables_of(path):
    out, cur = [], []
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            if not row:
                if cur:
                    out.append(cur)
                cur = []
            else:
                cur.append(row)
    if cur:
        out.append(cur)
    return out


def main():
    problems = []
    lint = subprocess.run(["xmllint", "--html", "--noout", PAGE], capture_output=True, text=True)
    if "error" in lint.stderr:
        problems.append("xmllint: " + lint.stderr)
    page = open(PAGE, encoding="utf-8").read()
    for line in ("This  is  old style   printing... Blank lines before &amp; after.", "This should go to the Output.",
                 "2.1000*X1 + 3.2000*X2 - 4.2000*X3", "<b>lhs1 =</b>"):
        if line not in page:
            problems.append(f"the batch line {line!r} is not in the page")
    t = tables_of(CSV)
    if len(t) != TABLES:
        problems.append(f"{len(t)} tables, expected {TABLES}")
    else:
        expect = {
            # factoid 1: six facts, the last two labelled from the message tables
            (0, 1): ["This is another Label", "42.666"],
            (0, 3): ["Devils Work(int)", "666"],
            (0, 4): ["Label from the statistics messages", "Label from STANMSG"],
            # factoid2: decimals
            (4, 3): ["12.345 fd=1", "12.3"],
            (4, 5): ["12.345 fd=5", "12.34500"],
            # factoid4: the second column of facts
            (6, 0): ["Label", "Fact", "col2, Label 3", "42"],
            (7, 0): ["Label", "Fact 1a", "Label", "Fact 2a"],
            # add_matrix: row 2 row-wise, then the same values as column 2
            (8, 3): ["20", "20.01", "20.02", "20.03", "20.04", "20.05", "20.06"],
            (9, 1): ["0", "10", "20", "30", "40", "50", "60"],
            (10, 1): ["..<Row 000>..", "0", "10", "20", "30", "40", "50", "60"],
            # add_matrix2: the reciprocal callback matrix
            (14, 1): ["One", "666", "100", "50", "33.333", "25", "20", "16.667"],
            (14, 2): ["Two", "10", "666", "0.0998", "0.0997", "0.0996", "0.0995", "0.0994"],
            # add_matrix5: a pattern without a number names every column alike
            (35, 0): ["RowName"] + ["LongNamedColumn"] * 5,
            # add_equation: the header, then a line per equation; X2's terms were added one by one
            (49, 0): ["And The Answer Is....", ""],
            (49, 1): ["X1 =", "1.23 + 2.1*X1 + 3.2*X2 - 4.2*X3"],
            (49, 2): ["X2 =", "3.45 + 0.9*X4 - X5"],
            (50, 1): ["lhs1 =", "2.1*X1 + 3.2*X2 - 4.2*X3"],
            (50, 2): ["lhs2 =", "-4.2*X3"],
            (50, 3): ["lhs3 =", "0"],
            # yol.test.eqf: coefficients in 10.4, the field's blanks compressed
            (51, 1): ["one =", "2.1000*X1 + 3.2000*X2 - 4.2000*X3"],
            (51, 3): ["drie =", "0.0000"],
        }
        for (table, row), cells in expect.items():
            got = t[table][row] if row < len(t[table]) else None
            if got != cells:
                problems.append(f"table {table} row {row}: {got} != {cells}")
        # The 50 x 50 diagonal: 50 rows under the heading, 1010 ... 1500 on the diagonal.
        big = t[34]
        if len(big) != 51 or big[1][1] != "1010" or big[50][50] != "1500":
            problems.append("the 50 x 50 diagonal matrix is not as built")
        # Table 6g: the character slice of the packed block, two letters a cell.
        if t[42][0][1:3] != ["cCOL1", "cCOL2"]:
            problems.append(f"table 6g heading: {t[42][0][:3]}")
    for p in problems:
        print(p)
    return 1 if problems else 0


sys.exit(main())
