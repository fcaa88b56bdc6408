"""Writes small fixture data sets (.ydat) for the end-to-end programs: a copy
of the data-set layout the host writes (an SQLite file whose rows carry
their checksums), with the variables and rows given here. Run from the
source tree: python3 tests/support/make_dataset.py. The files it writes are
kept in the repository; rerun it only to change them."""
import shutil
import sqlite3
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
PROGRAMS = HERE.parent / "programs"
TEMPLATE = PROGRAMS / "template_tables.data" / "sales.ydat"  # a data set the host wrote


def checksum(*values):
    """The host's row checksum: each value's type, length or bits, and bytes."""
    crc = zlib.crc32(b"")
    for v in values:
        if v is None:
            kind, word, data = 5, 0, b""
        elif isinstance(v, int):
            kind, word, data = 1, v & 0xFFFFFFFFFFFFFFFF, b""
        elif isinstance(v, float):
            kind, word, data = 2, struct.unpack("<Q", struct.pack("<d", v))[0], b""
        elif isinstance(v, str):
            data = v.encode()
            kind, word = 3, len(data)
        else:
            data = bytes(v)
            kind, word = 4, len(data)
        crc = zlib.crc32(bytes([kind]) + word.to_bytes(8, "little"), crc)
        if data:
            crc = zlib.crc32(data, crc)
    return crc


def write(path, variables, rows):
    """variables: (name, 'char' width | 'num'); rows: tuples of str / bytes / float."""
    shutil.copy(TEMPLATE, path)
    con = sqlite3.connect(path)
    con.create_function("yol_crc", -1, checksum, deterministic=True)
    for number, record, crc in con.execute("SELECT number, record, crc FROM observations"):
        assert checksum(number, record) == crc, "the host's checksum changed"
    con.execute("DELETE FROM observations")
    con.execute("DELETE FROM variables")
    for i, (name, width) in enumerate(variables, 1):
        kind, length = (1, 8) if width == "num" else (2, width)
        con.execute("INSERT INTO variables(number, name, type, length, label, format, format_width, "
                    "format_decimals, informat, informat_width, informat_decimals) "
                    "VALUES(?, ?, ?, ?, ?, '', 0, 0, '', 0, 0)", (i, name, kind, length, b""))
    for n, row in enumerate(rows, 1):
        record = b""
        for (name, width), value in zip(variables, row):
            if width == "num":
                record += struct.pack(">d", value)
            else:
                data = value if isinstance(value, bytes) else value.encode()
                assert len(data) <= width, (name, value)
                record += data.ljust(width, b" ")
        con.execute("INSERT INTO observations(number, record, crc) VALUES(?, ?, yol_crc(?, ?))",
                    (n, record, n, record))
    con.execute("UPDATE dataset SET observations = ?", (len(rows),))
    con.commit()
    con.close()


def main():
    csv_data = PROGRAMS / "markup_csv.data"
    csv_data.mkdir(exist_ok=True)
    write(csv_data / "awkward.ydat", [("place", 16), ("remark", 16), ("amount", "num")],
          [("a,b", 'say "hi"', 1.5), ("two\nlines", "it's", 2.0), ("", "plain", 3.25)])
    formats = PROGRAMS / "markup_formats.data"
    formats.mkdir(exist_ok=True)
    write(formats / "hostile.ydat", [("text", 24), ("amount", "num")],
          [("< & \" '", 1.0), ("a, b", 2.0), ("one\ntwo", 3.0), ("\\ # $ % ~ _ ^ { }", 4.0),
           (".leading dot", 5.0), ("'leading quote", 6.0), ("café à ü ñ", 7.0), ("@ at", 8.0)])
    write(formats / "empty.ydat", [("text", 8), ("amount", "num")], [])
    write(formats / "single.ydat", [("only", 8)], [("one",), ("two",)])
    wide = [(f"c{i:02d}", "num") for i in range(1, 41)]
    write(formats / "wide.ydat", wide, [tuple(float(r * 100 + i) for i in range(1, 41)) for r in range(1, 3)])
    # Every byte value between two letters, and UTF-8 sequences that are not well formed.
    raw = PROGRAMS / "markup_bytes.data"
    raw.mkdir(exist_ok=True)
    broken = [b"\xC3", b"\xE2\x82", b"\xC0\xAF", b"\xED\xA0\x80", b"\xF4\x90\x80\x80", b"\xEF\xBF\xBF", b"\xFE\xFF"]
    write(raw / "bytes.ydat", [("n", "num"), ("text", 8)],
          [(float(b), b"a" + bytes([b]) + b"z") for b in range(256)] +
          [(float(300 + i), b"a" + s + b"z") for i, s in enumerate(broken)])
    # Observations wider than a row buffer: one long text, and many numbers.
    wider = PROGRAMS / "data_wide.data"
    wider.mkdir(exist_ok=True)
    write(wider / "long.ydat", [("t", 16383)], [("ab" * 8191 + "z",)])
    write(wider / "many.ydat", [(f"v{i}", "num") for i in range(1, 2101)], [tuple(float(i) for i in range(1, 2101))])


if __name__ == "__main__":
    main()
