"""The WORD destination's file of two by-groups: one balanced RTF group; the
PDF LibreOffice makes of it shows each by-line once, each before its own
group's table."""
import sys

import rtf_readback

CELLS = ["_DBL_", "666", "99", "-123456789"]
problems = rtf_readback.shape_problems("groups.rtf")
if not problems and rtf_readback.can_convert():
    text = rtf_readback.pdf_text(rtf_readback.convert_to_pdf("groups.rtf"))
    expected = ["Measured by-groups", "Region=North", *CELLS, "Region=South", *CELLS]
    missing = rtf_readback.missing_texts(text, expected)
    if missing:
        problems.append(f"the converted file does not show {missing} in order:\n" + text[:2000])
    for line in ("Region=North", "Region=South"):
        if text.count(line) != 1:
            problems.append(f"{line} shows {text.count(line)} times:\n" + text[:2000])
if problems:
    sys.exit("\n".join(problems))
