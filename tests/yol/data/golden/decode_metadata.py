#!/usr/bin/env python3
"""Decodes the "_metadata_" member of a stored table data object, read from an
item store with the sqlite3 command, and prints one line per record: an
independent reading of the layout the writer lays down (big-endian, each
value aligned to its size from the member's start)."""
import struct
import subprocess
import sys


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, code, size):
        self.at = (self.at + size - 1) // size * size
        (value,) = struct.unpack_from(">" + code, self.data, self.at)
        self.at += size
        return value

    def i16(self):
        return self.take("h", 2)

    def i32(self):
        return self.take("i", 4)

    def i64(self):
        return self.take("q", 8)

    def counted_bytes(self):
        n = self.i32()
        b = self.data[self.at:self.at + n]
        self.at += n
        return b

    def scalar_set(self):
        count = self.i32()
        if count:
            raise SystemExit("scalar values are not decoded here")
        return count


def main(store):
    hexed = subprocess.run(
        ["sqlite3", store, "select hex(data) from items where name = '_metadata_'"],
        check=True, capture_output=True, text=True).stdout.strip()
    r = Reader(bytes.fromhex(hexed))
    print("base version=%d name=%d label=%d scalars=%d" % (r.i64(), r.i16(), r.i16(), r.scalar_set()))
    version, columns, zero1, zero2 = r.i64(), r.i32(), r.i32(), r.i32()
    print("table version=%d columns=%d %d %d" % (version, columns, zero1, zero2))
    for _ in range(columns):
        names = [r.i16() for _ in range(4)]
        six = [r.i32() for _ in range(6)]
        flags = r.counted_bytes()
        counter = " start=%d" % r.i32() if six[5] == 3 else ""
        scalars = r.scalar_set()
        print("column strings=%s type=%d width=%d decimals=%d format_width=%d best=%d source=%d flags=%s%s scalars=%d"
              % (names, *six, flags.hex(), counter, scalars))
    print("end at=%d length=%d" % (r.at, len(r.data)))


if __name__ == "__main__":
    main(sys.argv[1])
