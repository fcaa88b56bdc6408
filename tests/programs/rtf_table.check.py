"""The RTF file of the program: complete under its own name, no temporary
sibling left, one balanced group, pure ASCII; where LibreOffice is
installed, it converts the file and the texts of EXPECTED come through."""
import os
import sys

import rtf_readback

EXPECTED = ["A table in RTF", "666", "99", "-123456789"]  # the title (in the header) and cells
problems = []
if os.path.exists("a.rtf.part"):
    problems.append("a.rtf.part was left behind")
if any(b >= 0x80 for b in open("a.rtf", "rb").read()):
    problems.append("a.rtf holds bytes from 0x80")
problems += rtf_readback.shape_problems("a.rtf")
if rtf_readback.can_convert():
    text = rtf_readback.pdf_text(rtf_readback.convert_to_pdf("a.rtf"))
    missing = [t for t in EXPECTED if t not in text]
    if missing:
        problems.append(f"the converted file does not show {missing}:\n" + text[:2000])
if problems:
    sys.exit("\n".join(problems))
