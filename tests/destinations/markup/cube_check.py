#!/usr/bin/env python3
"""Reads a cube trace (one event a line: "name state:|var=value|...") and
checks what a tagset relies on: starts and finishes balance, every
cube_values block holds valuescount rows, every tuple names members its
cube's dimensions define, and every raw value decodes (Base64 of the double's
big-endian bytes) to the value it was written beside."""
import base64
import struct
import sys


def parse(line):
    head, _, rest = line.partition(":")
    name, _, state = head.rpartition(" ")
    fields = {}
    for part in rest.split("|")[1:]:
        key, _, value = part.partition("=")
        fields[key] = value
    return name, state, fields


def main(path):
    errors = []
    stack = []
    members = set()
    in_dimensions = in_tuples = False
    block = None  # [expected rows, rows seen]
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            name, state, v = parse(line)
            if state == "start" and v.get("empty") == "1":
                if name == "Member" and in_dimensions:
                    members.add(v.get("name"))
                elif name == "Member" and in_tuples and v.get("name") not in members:
                    errors.append(f"{number}: tuple names no member: {v.get('name')}")
            elif state == "start":
                stack.append(name)
                if name == "Dimensions":
                    in_dimensions = True
                elif name == "Tuples":
                    in_tuples = True
                elif name == "cube_values":
                    block = [int(v.get("valuescount", "-1")), 0]
                elif name == "row" and block is not None and stack[-2] == "cube_values":
                    block[1] += 1
                elif name == "data" and v.get("rawvalue"):
                    raw = struct.unpack(">d", base64.b64decode(v["rawvalue"]))[0]
                    shown = float(v["value"].replace(",", ""))
                    text = v["value"]
                    mantissa, _, exponent = text.upper().partition("E")
                    places = len(mantissa.partition(".")[2])
                    room = 0.5 * 10 ** (int(exponent or 0) - places)
                    if abs(raw - shown) > room + 1e-9:
                        errors.append(f"{number}: raw {raw} is not the value {v['value']}")
            elif state == "finish":
                if not stack or stack[-1] != name:
                    errors.append(f"{number}: {name} finishes, but {stack[-1] if stack else 'nothing'} is open")
                    continue
                stack.pop()
                if name == "Dimensions":
                    in_dimensions = False
                elif name == "Tuples":
                    in_tuples = False
                elif name == "cube_values":
                    if block[0] != block[1]:
                        errors.append(f"{number}: valuescount {block[0]} but {block[1]} rows")
                    block = None
    if stack:
        errors.append("still open at the end: " + " ".join(stack))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
