"""The graphs a stored table replayed with TEMPLATE= drew: in each HTML page
(the HTML destination's and the HTML 4 tagset's) every img names a picture
that is there, of the size the element states, with pixels other than the
background, and every usemap a map of the page whose areas lie over drawn
marks; xmllint's HTML parser reads the pages and headless chromium draws
them. The PDF holds the three pictures, non-blank, and its page is drawn
non-blank; LibreOffice turns the RTF into a PDF holding the same pictures.
No temporary file of the graphs is left in the work folder."""
import glob
import os
import re
import struct
import subprocess
import tempfile
import zlib

import rtf_readback
from program_checks import Readers, chromium_draws, report, xmllint

GRAPHS = 3
PAGES = ("graphs.html", "markup.html")
WHITE = (255, 255, 255)


def as_png(path):
    """The picture's bytes as an 8-bit PNG: a PNG as it is, any other type
    (the HTML destination's first kind is GIF) through ImageMagick."""
    data = open(path, "rb").read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return data
    return subprocess.run(["convert", path, "PNG24:-"], check=True, capture_output=True).stdout


def png_pixels(path):
    """Width, height and rows of (r, g, b) of a picture, read as an 8-bit,
    non-interlaced PNG."""
    data = as_png(path)
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace:
                raise ValueError(f"{path}: depth {depth}, interlace {interlace}")
        elif tag == b"IDAT":
            idat += body
        at += 12 + length
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[kind]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind_of_filter, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind_of_filter == 1:
                row[i] = (row[i] + a) & 255
            elif kind_of_filter == 2:
                row[i] = (row[i] + b) & 255
            elif kind_of_filter == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(row[x * channels:x * channels + 3]) if channels >= 3 else (row[x * channels],) * 3
                     for x in range(width)])
        previous = row
    return width, height, rows


def attributes(tag):
    return dict(re.findall(r'(\w+)="([^"]*)"', tag))


def marked(rows, x, y):
    """Whether a drawn mark covers (x, y) or a pixel next to it."""
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if 0 <= y + dy < len(rows) and 0 <= x + dx < len(rows[0]) and rows[y + dy][x + dx] != WHITE:
                return True
    return False


def check_page(page, problems):
    text = open(page, encoding="utf-8").read()
    maps = {m.group(1): m.group(2) for m in re.finditer(r'<map name="([^"]*)">(.*?)</map>', text, re.S)}
    images = re.findall(r"<img [^>]*>", text, re.I)
    if len(images) != GRAPHS:
        problems.append(f"{page}: {len(images)} pictures, not {GRAPHS}")
    for tag in images:
        a = attributes(tag)
        src = a.get("src", "")
        if not os.path.isfile(src):
            problems.append(f"{page}: the picture {src} is not there")
            continue
        width, height, rows = png_pixels(src)
        stated = (int(re.match(r"\d+", a.get("width", "0")).group()), int(re.match(r"\d+", a.get("height", "0")).group()))
        if stated != (width, height):
            problems.append(f"{page}: {src} is {width}x{height}, the page says {stated}")
        if all(p == WHITE for row in rows for p in row):
            problems.append(f"{page}: {src} is blank")
        used = a.get("usemap", "")
        if used:
            areas = maps.get(used.lstrip("#"))
            if areas is None:
                problems.append(f"{page}: the map {used} of {src} is not in the page")
                continue
            for area in re.findall(r"<area [^>]*>", areas):
                coords = [int(float(v)) for v in attributes(area).get("coords", "").split(",") if v]
                centre = (coords[0], coords[1]) if len(coords) == 3 else \
                    ((coords[0] + coords[2]) // 2, (coords[1] + coords[3]) // 2) if len(coords) == 4 else None
                if not centre or not marked(rows, *centre):
                    problems.append(f"{page}: the area {area} of {src} lies over no drawn mark")
    said = xmllint(page, "--html")
    # The HTML destination wraps a page without a style sheet in one font
    # element, which the parser closes at the first block (the centred
    # picture) and then finds closed again at the end.
    errors = [line for line in (said or "").splitlines() if "error" in line]
    if errors and all("Unexpected end tag : font" in line for line in errors):
        said = None
    problems.append(said)
    problems.append(chromium_draws(page))


def check_pdf(pdf, readers, problems, wanted=GRAPHS):
    listing = readers.run(["pdfimages", "-list", pdf])
    found = [line.split() for line in listing.splitlines()[2:] if len(line.split()) > 4]
    if len(found) != wanted:
        problems.append(f"{pdf}: {len(found)} pictures, not {wanted}:\n{listing}")
    folder = tempfile.mkdtemp(prefix="pdfimages_")
    readers.run(["pdfimages", "-png", pdf, os.path.join(folder, "i")])
    for path in sorted(glob.glob(os.path.join(folder, "i-*.png"))):
        _, _, rows = png_pixels(path)
        if len({p for row in rows for p in row}) < 2:
            problems.append(f"{pdf}: the picture {os.path.basename(path)} is of one colour")
    page = os.path.join(folder, "page")
    readers.run(["pdftoppm", "-r", "20", "-gray", "-f", "1", "-l", "1", pdf, page])
    drawn = glob.glob(page + "*.pgm")
    if not drawn or len(set(open(drawn[0], "rb").read().split(b"\n", 3)[-1])) < 2:
        problems.append(f"{pdf}: pdftoppm draws its first page blank")


problems = []
readers = Readers(problems)
for page in PAGES:
    if not os.path.exists(page):
        problems.append(f"{page} was not written")
    else:
        check_page(page, problems)
if os.path.exists("graphs.pdf"):
    check_pdf("graphs.pdf", readers, problems)
else:
    problems.append("graphs.pdf was not written")
problems += rtf_readback.shape_problems("graphs.rtf")
if rtf_readback.can_convert():
    check_pdf(rtf_readback.convert_to_pdf("graphs.rtf"), readers, problems)
left = [f for f in os.listdir(".") if re.match(r"stg\w{7}\.", f)]
if left:
    problems.append(f"temporary files of the graphs were left: {left}")
report(problems)
