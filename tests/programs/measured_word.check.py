"""The RTF file the WORD destination wrote through its shipped tagset: one
balanced group under the RTF header; LibreOffice converts it to PDF, whose
text shows the texts in order on a letter page, with the style's picture."""
import subprocess
import sys

import rtf_readback

# The texts in the order they stand: titles, notes, the table cases' cells
# in row order, the report table's spanning headings, the crosstab's
# statistics, and the footnote after the step's output.
EXPECTED = ["Measured {titles} \\ here", "Title 1", "Title 3", "Note 1 - Just == R", "Note 2", "A really long note",
            "_DBL_", "666", "99", "-123456789", "Test of data mask", "This is the Label", "42.666", "Sex",
            "Mean", "152.50", "171.12", "Frequency", "28.57", "100.00", "A footnote at the end"]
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
    images = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True, timeout=60).stdout
    sizes = [line.split()[3:5] for line in images.splitlines()[2:] if len(line.split()) > 4]
    if ["8", "8"] not in sizes:
        problems.append("the style's 8 x 8 picture is not in the converted file:\n" + images)
if problems:
    sys.exit("\n".join(problems))
