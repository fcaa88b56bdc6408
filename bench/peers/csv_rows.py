#!/usr/bin/python3
"""The CSV table benchmark's rows written by Python's csv module.

Writes the rows the CSV destination's benchmark writes (eight columns: two
texts, an integer, four doubles and a day number) to the file named by the
first argument, every value in double quotes, with the benchmark's number
form (at most twelve places, trailing zeros dropped). The second argument is
the number of rows (100,000 when left out). Prints the CPU seconds of making
and writing the rows, so that the benchmark can set the destination beside
the module everyone has.
"""
import csv
import sys
import time

WIDTH = 12


def number(v):
    whole = -v if v < 0 else v
    digits = len(f"{whole:.0f}")
    decimals = max(0, min(WIDTH - digits - 1, 15 - digits))
    text = f"{whole:.{decimals}f}"
    while decimals > 0 and len(text) > WIDTH:
        decimals -= 1
        text = f"{whole:.{decimals}f}"
    if decimals > 0:
        text = text.rstrip("0").rstrip(".")
    return "-" + text if v < 0 else text


def rows(count):
    for r in range(count):
        city = "Oslo<&>" if r % 3 == 0 else "Rome"
        yield [f"n{r % 10000000:07d}", city, str(r)] + [number(r * (c + 1) / 7.0) for c in range(4)] + [
            number(float(20000 + r % 3000))]


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    start = time.process_time()
    with open(path, "w", newline="") as f:
        writer = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n")
        writer.writerow(["name", "city", "count", "v1", "v2", "v3", "v4", "when"])
        writer.writerows(rows(count))
    print(f"{time.process_time() - start:.6f}")


if __name__ == "__main__":
    main()
