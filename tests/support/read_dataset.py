"""Reads a data set the host wrote, with python's sqlite3, as a user of the
files would: the file is a sound SQLite database, each row's checksum is the
one the host computes, the variables table describes the record (8-byte
big-endian doubles, fixed-width texts)."""
import sqlite3
import struct

from make_dataset import checksum  # the host's row checksum

MISSING_ABOVE = 0xFFFEFFFFFFFFFFFF  # bit patterns above it are missing values


def read_data_set(path):
    """Answers the variables' names, the rows (None for a missing number) and
    the problems found."""
    con = sqlite3.connect(path)
    problems = []
    if con.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
        problems.append("integrity_check fails")
    variables = con.execute("SELECT name, type, length FROM variables ORDER BY number").fetchall()
    rows = []
    for number, record, crc in con.execute("SELECT number, record, crc FROM observations ORDER BY number"):
        if checksum(number, record) != crc:
            problems.append(f"row {number}: the checksum does not match")
        at, row = 0, []
        for name, kind, length in variables:
            if kind == 1:
                bits = int.from_bytes(record[at:at + 8], "big")
                row.append(None if bits > MISSING_ABOVE else struct.unpack(">d", record[at:at + 8])[0])
                at += 8
            else:
                row.append(record[at:at + length].decode("utf-8"))
                at += length
        if at != len(record):
            problems.append(f"row {number}: {len(record)} bytes for {at} of variables")
        rows.append(row)
    count = con.execute("SELECT observations FROM dataset").fetchone()[0]
    if count != len(rows):
        problems.append(f"the header counts {count} rows, the table holds {len(rows)}")
    return [v[0] for v in variables], rows, problems
