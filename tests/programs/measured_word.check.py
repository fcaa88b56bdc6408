"""The RTF file the WORD destination wrote through its shipped tagset: one
balanced group under the RTF header; LibreOffice converts it to PDF, whose
text shows the title and the table's cells in row order on a letter page."""
import subprocess
import sys

import rtf_readback

EXPECTED = ["A table in WORD", "666", "99", "-123456789"]  # the title, then cells in row order
problems = rtf_readback.shape_problems("word.rtf")
if not problems and rtf_readback.can_convert():
    pdf = rtf_readback.convert_to_pdf("word.rtf")
    text = rtf_readback.pdf_text(pdf)
    missing = rtf_readback.missing_texts(text, EXPECTED)
    if missing:
        problems.append(f"the converted file does not show {missing} in order:\n" + text[:2000])
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    if "612 x 792" not in info:
        problems.append("the page is not letter size:\n" + info)
if problems:
    sys.exit("\n".join(problems))
