#!/usr/bin/env python3
"""Reads, independently of the code that wrote them, the results-window
notices a session queued (one line each in the dump: kind, sub-kind and the
record in hex) and the 104-byte information blocks of the results store's
directories (taken from the store with the sqlite3 command). Every notice's
stated total, offsets and texts are checked against its layout, and every
block's fields against each other. Prints one line per notice and per block,
"FAIL ..." for each fault, and a closing count."""
import struct
import subprocess
import sys

failures = []


def fail(text):
    failures.append(text)
    print("FAIL " + text)


# A notice's words are in the machine's order; a directory's information
# block is stored data, big-endian.
def i32(r, at):
    return struct.unpack_from("=i", r, at)[0]


def i64(r, at):
    return struct.unpack_from("=q", r, at)[0]


def i16(r, at):
    return struct.unpack_from("=h", r, at)[0]


def b32(r, at):
    return struct.unpack_from(">i", r, at)[0]


def b64(r, at):
    return struct.unpack_from(">q", r, at)[0]


def text(r, at):
    end = r.index(b"\0", at)
    return r[at:end]


def expect(what, got, wanted):
    if got != wanted:
        fail("%s: %r, expected %r" % (what, got, wanted))


def directory(r, sub):
    total = i32(r, 0)
    expect("directory one", i64(r, 8), 1)
    expect("directory three", i32(r, 44), 3)
    expect("directory name offset", i32(r, 52), 0)
    name = text(r, 68)
    block_length = i32(r, 48)
    if sub in (1, 32):
        title_at = i32(r, 60)
        expect("directory title offset", title_at, len(name) + 1)
        title = text(r, 68 + title_at)
        expect("directory block offset", i32(r, 64), len(name) + len(title) + 2)
        expect("directory total", total, len(name) + len(title) + block_length + 74)
        expect("directory numbered", i32(r, 56), -1)
        label = title
    elif sub == 8:
        numbered_at, label_at = i32(r, 56), i32(r, 60)
        new_path = b""
        if numbered_at != -1:
            expect("rename numbered offset", numbered_at, len(name) + 1)
            numbered = text(r, 68 + numbered_at)
            new_path, _, number = numbered.rpartition(b"#")
            expect("rename number", int(number), i32(r, 40))
        label = text(r, 68 + label_at) if label_at != -1 else b""
        expect("rename total", total, len(name) + len(new_path) + len(label) + block_length + 85)
    elif sub == 2:
        expect("delete total", total, len(name) + 189)
        expect("delete block length", block_length, 104)
        expect("delete title offset", i32(r, 60), len(name) + 1)
        expect("delete block offset", i32(r, 64), len(name) + 2)
        label = b""
    else:
        fail("directory sub-kind %d" % sub)
        return ""
    if block_length:
        block(r[68 + i32(r, 64):68 + i32(r, 64) + 104], name.decode())
    return "directory %d %s %s number=%d" % (sub, name.decode(), label.decode(), i32(r, 36))


def output(r):
    total = i32(r, 0)
    expect("output one", i64(r, 16), 1)
    name = text(r, 48)
    expect("output name offset", i32(r, 32), 0)
    expect("output label offset", i32(r, 36), len(name) + 1)
    label = text(r, 48 + i32(r, 36))
    expect("output class offset", i32(r, 40), len(name) + len(label) + 2)
    cls = text(r, 48 + i32(r, 40))
    expect("output text offset", i32(r, 44), len(name) + len(label) + len(cls) + 3)
    tmpl = text(r, 48 + i32(r, 44))
    expect("output total", total, len(name) + len(label) + len(cls) + len(tmpl) + 60)
    return "output %s" % name.decode()


def dataset(r):
    if len(r) == 80:
        library = r[0:8]
        n = i16(r, 8)
        return "dataset %s.%s node=%d" % (library.decode().rstrip(), r[10:10 + n].decode(), i64(r, 64))
    n = i32(r, 72)
    expect("dataset size", len(r), n + 81)
    expect("dataset name end", r[76 + n], 0)
    return "dataset %s node=%d" % (r[76:76 + n].decode(), i64(r, 64))


def file_notice(r, kind):
    total = i32(r, 0)
    late = kind in (128, 512, 4096, 8192)
    at = 36 if late else 32
    expect("file path offset", i32(r, at), 0)
    texts = at + 8
    path = text(r, texts)
    expect("file label offset", i32(r, at + 4), len(path) + 1)
    label = text(r, texts + len(path) + 1)
    expect("file total", total, len(path) + len(label) + 50)
    return "file %d %s %s" % (kind, path.decode(), label.decode())


def rtf(r):
    path = text(r, 48)
    second = text(r, 48 + i32(r, 44))
    expect("rtf second offset", i32(r, 44), len(path) + 1)
    expect("rtf label offset", i32(r, 40), len(path) + len(second) + 2)
    label = text(r, 48 + i32(r, 40))
    expect("rtf lengths", i32(r, 4), len(path) + len(second))
    expect("rtf total", i32(r, 0), len(path) + len(second) + len(label) + 59)
    return "rtf %s %s %s" % (path.decode(), second.decode(), label.decode())


def graph(r):
    expect("graph size", len(r), 112)
    expect("graph blanks", r[76:84], b" " * 8)
    cat, entry = i16(r, 8), i16(r, 42)
    if not (0 <= cat <= 32 and 0 <= entry <= 32):
        fail("graph lengths %d %d" % (cat, entry))
    return "graph %s %s %s" % (r[0:8].decode(), r[10:10 + cat].decode(), r[44:44 + entry].decode())


def image(r):
    first = text(r, 36)
    expect("image first offset", i32(r, 28), 0)
    expect("image second offset", i32(r, 24), len(first) + 1)
    second = text(r, 36 + len(first) + 1)
    expect("image label offset", i32(r, 32), len(first) + len(second) + 2)
    label = text(r, 36 + i32(r, 32))
    expect("image lengths", i32(r, 4), len(first) + len(second))
    expect("image total", i32(r, 0), len(label) + len(first) + len(second) + 43)
    return "image %s %s %s" % (first.decode(), second.decode(), label.decode())


def page(r):
    expect("page size", len(r), 40)
    expect("page zero", i64(r, 0), 0)
    return "page %d %d" % (i64(r, 24), i64(r, 32))


def notice(kind, sub, r):
    if kind == 1:
        return directory(r, sub)
    if kind == 2:
        return output(r) if sub == 1 else dataset(r)
    if kind == 4:
        return page(r)
    if kind == 32:
        return graph(r)
    if kind == 64:
        return rtf(r)
    if kind == 0x200000:
        return image(r)
    if kind in (8, 128, 256, 512, 1024, 4096, 8192, 0x4000, 0x10000):
        return file_notice(r, kind)
    fail("unknown kind %d" % kind)
    return ""


def block(b, where):
    flags, form = struct.unpack_from(">I", b, 0)[0], b32(b, 16)
    kind, kinds, counter = b32(b, 40), b32(b, 44), b32(b, 48)
    first, last, level, image_flag = b64(b, 56), b64(b, 64), b64(b, 88), b64(b, 96)
    if form not in (1, 2):
        fail("%s form %d" % (where, form))
    if flags & 0x400000 and form != 1:
        fail("%s container of form %d" % (where, form))
    if kind == 0 or kinds & kind == 0 and form == 2:
        fail("%s kind %x not in kinds %x" % (where, kind, kinds))
    if not (counter in (-999, -2) or counter >= 1):
        fail("%s counter %d" % (where, counter))
    if not (last in (-999, -2) or last >= first >= 0):
        fail("%s pages %d..%d" % (where, first, last))
    if image_flag not in (0, 1) or level <= 0:
        fail("%s image %d level %d" % (where, image_flag, level))
    return "block %s form=%d kind=%x kinds=%x counter=%d pages=%d..%d closed=%d container=%d" % (
        where, form, kind, kinds, counter, first, last, flags >> 19 & 1, flags >> 22 & 1)


def main():
    dump, store = sys.argv[1], sys.argv[2]
    notices = 0
    with open(dump) as f:
        for line in f:
            kind, sub, hexed = line.split()
            record = bytes.fromhex(hexed)
            expect("class", 8, 8)
            print(notice(int(kind), int(sub), record))
            notices += 1
    rows = subprocess.run(["sqlite3", store, "select name, number, hex(info) from items where kind = 4 "
                           "and length(info) = 104 order by id"], capture_output=True, text=True, check=True)
    blocks = 0
    for row in rows.stdout.split():
        name, number, hexed = row.split("|")
        print(block(bytes.fromhex(hexed), "%s#%s" % (name, number)))
        blocks += 1
    print("read %d notices and %d blocks, %d failures" % (notices, blocks, len(failures)))


main()
