"""Reads the cube files markup_cubes.yol writes: xmllint accepts each without
a word, and each cube holds together: every cube_values block holds as many
rows as its valuescount says, every member a tuple names is one of the
members its cube's dimensions define, and every raw value (Base64 of the
double's big-endian bytes) decodes to the value written beside it. The
default XML tagset's file holds no cube."""
import base64
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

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


def check_cubes(name):
    r = subprocess.run(["xmllint", "--noout", name], capture_output=True, text=True)
    if r.returncode != 0 or r.stdout or r.stderr:
        problems.append(f"xmllint {name}: {r.stdout}{r.stderr}")
        return
    cubes = ET.parse(name).getroot().findall(".//cube")
    if len(cubes) != 1:
        problems.append(f"{name}: {len(cubes)} cubes, not one")
    for cube in cubes:
        defined = {m.get("name") for m in cube.findall("./Dimensions//Member")}
        if not defined:
            problems.append(f"{name}: the cube defines no member")
        for member in cube.findall("./Axes//Tuple/Member"):
            if member.get("name") not in defined:
                problems.append(f"{name}: a tuple names no member of the cube: {member.get('name')}")
        blocks = cube.findall(".//cube_values")
        if len(blocks) != 4:
            problems.append(f"{name}: {len(blocks)} value blocks, not the crosstab's four")
        for block in blocks:
            rows = block.findall("./row")
            if str(len(rows)) != block.get("valuescount"):
                problems.append(f"{name}: valuescount {block.get('valuescount')} but {len(rows)} rows")
            for data in block.iter("data"):
                raw = data.get("raw")
                if raw and not close_enough(struct.unpack(">d", base64.b64decode(raw))[0], data.text or ""):
                    problems.append(f"{name}: raw value {raw} is not the value {data.text!r}")


for name in ["cube11.xml", "cube10.xml"]:
    check_cubes(name)
if ET.parse("plain.xml").getroot().findall(".//cube"):
    problems.append("plain.xml holds a cube")

if problems:
    print("\n".join(problems))
    sys.exit(1)
