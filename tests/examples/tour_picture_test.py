"""Renders the tour's page with scripts/tour-picture (headless Chromium) and
checks the picture: a PNG as wide as asked and as tall as the page the
browser measured, that is not blank (its pixels are not all one colour).
Called as: tour_picture_test.py SCRIPT PAGE WORK [LEAST_HEIGHT]"""
import os
import struct
import subprocess
import sys
import zlib

WIDTH = 1024


def chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def rows(data):
    """The picture's rows of pixels, unfiltered (8-bit colour types only): a
    list of byte strings, one per pixel."""
    head = dict(chunks(data))[b"IHDR"]
    width, height, depth, colour = struct.unpack(">IIBB", head[:10])
    if depth != 8 or colour not in (0, 2, 4, 6):
        raise ValueError(f"unexpected PNG form: depth {depth}, colour type {colour}")
    step = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(b"".join(body for kind, body in chunks(data) if kind == b"IDAT"))
    stride = width * step
    previous = bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        yield [bytes(line[i:i + step]) for i in range(0, stride, step)]
        previous = line


def main():
    script, page, work = sys.argv[1:4]
    # The page's least height in pixels: the tour's is long.
    least = int(sys.argv[4]) if len(sys.argv) > 4 else 1400
    os.makedirs(work, exist_ok=True)
    png = os.path.join(work, "tour.png")
    if os.path.exists(png):
        os.remove(png)
    measured = subprocess.run([script, "--height", page], capture_output=True, text=True)
    if measured.returncode != 0 or not measured.stdout.strip().isdigit():
        print("measuring the page failed:\n" + measured.stdout + measured.stderr)
        return 1
    height = int(measured.stdout)
    run = subprocess.run([script, page, png], capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout + run.stderr)
        return 1
    data = open(png, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        print("not a PNG")
        return 1
    size = struct.unpack(">II", data[16:24])
    # The tour is longer than a screen: a picture of its first screen only is wrong.
    if size != (WIDTH, height) or height < least:
        print(f"picture is {size[0]}x{size[1]}, expected {WIDTH}x{height} (the page's height, above {least})")
        return 1
    colours = set()
    for line in rows(data):
        colours.update(line)
        if len(colours) > 2:
            return 0
    print(f"the picture is blank: {len(colours)} colours")
    return 1


sys.exit(main())
