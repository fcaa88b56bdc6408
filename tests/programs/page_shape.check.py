"""A4 landscape is 841.89 x 595.28 points, 16838 x 11906 twips: pdfinfo
reads the PDF page's size; the RTF file gives the same in its document
settings (\\paperw, \\paperh) and in its section (\\pgwsxn, \\pghsxn and
\\lndscpsxn)."""
import re
import shutil
import sys

from program_checks import Readers, report

problems = []
readers = Readers(problems)
rtf = open("s.rtf", encoding="latin-1").read()
for word, wanted in (("paperw", 16838), ("paperh", 11906), ("pgwsxn", 16838), ("pghsxn", 11906)):
    found = re.findall(r"\\" + word + r"(\d+)", rtf)
    if not found or any(abs(int(v) - wanted) > 2 for v in found):
        problems.append(f"s.rtf: \\{word} {found}, expected {wanted}")
if "\\lndscpsxn" not in rtf:
    problems.append("s.rtf: the section is not marked landscape")
if shutil.which("pdfinfo"):
    size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", readers.run(["pdfinfo", "s.pdf"]), re.M)
    if not size or abs(float(size.group(1)) - 841.89) > 1 or abs(float(size.group(2)) - 595.28) > 1:
        problems.append(f"s.pdf: page size {size.group(0) if size else None}, expected 841.89 x 595.28")
else:
    print("poppler-utils is not installed: the PDF is not checked")
report(problems)
