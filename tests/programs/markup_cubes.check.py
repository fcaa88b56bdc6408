"""Reads the cube files markup_cubes.yol writes: xmllint accepts each without
a word, each holds the crosstab's cube and the report table's, and each cube
holds together: every cube_values block holds as many rows as its
valuescount says, every member a tuple names is one of the members its
cube's dimensions define, and every raw value (Base64 of the double's
big-endian bytes) decodes to the value written beside it. The report's cube
crosses its row axis with its column axis in one block whose raw values are
the table's means. The default XML tagset's file holds no cube, and the
report there as a table with the same raw values."""
import base64
import struct
import xml.etree.ElementTree as ET

from program_checks import report, xmllint

problems = []


def close_enough(raw, text):
    shown = text.strip().replace(",", "").rstrip("%")
    try:
        value = float(shown)
    except ValueError:
        return False
    mantissa, _, exponent = shown.upper().partition("E")
    places = len(mantissa.partition(".")[2])
    return abs(raw - value) <= 0.5 * 10 ** (int(exponent or 0) - places) + 1e-9


# Each cube the run writes, in order: whose it is and how many value blocks
# it holds (the crosstab's cells and three kinds of totals; the report's one
# pair of axes).
CUBES = [("CrossTabFreqs", 4), ("Report", 1)]
REPORT_MEANS = [152.5, 160.25, 158.75, 171.125]


def raw_values(element):
    return [struct.unpack(">d", base64.b64decode(d.get("raw")))[0] for d in element.iter("data") if d.get("raw")]


def check_cube(name, cube, blocks_expected):
    defined = {m.get("name") for m in cube.findall("./Dimensions//Member")}
    if not defined:
        problems.append(f"{name}: the cube defines no member")
    for member in cube.findall("./Axes//Tuple/Member"):
        if member.get("name") not in defined:
            problems.append(f"{name}: a tuple names no member of the cube: {member.get('name')}")
    blocks = cube.findall(".//cube_values")
    if len(blocks) != blocks_expected:
        problems.append(f"{name}: {len(blocks)} value blocks, not {blocks_expected}")
    for block in blocks:
        rows = block.findall("./row")
        if str(len(rows)) != block.get("valuescount"):
            problems.append(f"{name}: valuescount {block.get('valuescount')} but {len(rows)} rows")
        for data in block.iter("data"):
            raw = data.get("raw")
            if raw and not close_enough(struct.unpack(">d", base64.b64decode(raw))[0], data.text or ""):
                problems.append(f"{name}: raw value {raw} is not the value {data.text!r}")


def check_cubes(name):
    lint = xmllint(name)
    if lint:
        problems.append(lint)
        return
    root = ET.parse(name).getroot()
    cubes = list(root.iter("cube"))
    if len(cubes) != len(CUBES):
        problems.append(f"{name}: {len(cubes)} cubes, not {len(CUBES)}")
        return
    for cube, (_, blocks) in zip(cubes, CUBES):
        check_cube(name, cube, blocks)
    report_cube = cubes[1]
    if report_cube not in root.findall(".//output[@name='Report']/cube"):
        problems.append(f"{name}: the second cube is not the report's output's")
    if [a.get("name") for a in report_cube.findall("./Axes/Axis")] != ["RowAxis1", "ColumnAxis1"]:
        problems.append(f"{name}: the report's axes are not RowAxis1 and ColumnAxis1")
    if raw_values(report_cube) != REPORT_MEANS:
        problems.append(f"{name}: the report's raw values are {raw_values(report_cube)}, not {REPORT_MEANS}")


for name in ["cube11.xml", "cube10.xml"]:
    check_cubes(name)
plain = ET.parse("plain.xml").getroot()
if plain.findall(".//cube"):
    problems.append("plain.xml holds a cube")
tables = plain.findall(".//output[@name='Report']/table")
if len(tables) != 1 or raw_values(tables[0]) != REPORT_MEANS:
    problems.append("plain.xml: the report is not one table of its means")

report(problems)
