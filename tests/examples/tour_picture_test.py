"""Renders a page with scripts/tour-picture and checks only that a picture of
the right size came out: a PNG, non-empty, as wide and high as asked.
Called as: tour_picture_test.py SCRIPT PAGE WORK"""
import os
import struct
import subprocess
import sys

script, page, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
png = os.path.join(work, "tour.png")
if os.path.exists(png):
    os.remove(png)
run = subprocess.run([script, page, png], capture_output=True, text=True)
if run.returncode != 0:
    print(run.stdout + run.stderr)
    sys.exit(1)
with open(png, "rb") as f:
    head = f.read(24)
if head[:8] != b"\x89PNG\r\n\x1a\n":
    print("not a PNG")
    sys.exit(1)
width, height = struct.unpack(">II", head[16:24])
if (width, height) != (1024, 1400):
    print(f"picture is {width}x{height}, expected 1024x1400")
    sys.exit(1)
