"""The RTF file of the program: complete under its own name, no temporary
sibling left, one balanced group, pure ASCII; where LibreOffice is
installed, it converts the file and the texts of EXPECTED come through."""
import os
import shutil
import subprocess
import sys
import tempfile

EXPECTED = ["A table in RTF", "666", "99", "-123456789"]  # the title (in the header) and cells
problems = []
if os.path.exists("a.rtf.part"):
    problems.append("a.rtf.part was left behind")
data = open("a.rtf", "rb").read()
if not data.startswith(b"{\\rtf1\\ansi"):
    problems.append("a.rtf does not start with the RTF header")
if any(b >= 0x80 for b in data):
    problems.append("a.rtf holds bytes from 0x80")
depth = 0
escaped = False
for b in data:
    if escaped:
        escaped = False
    elif b == 0x5C:
        escaped = True
    elif b == 0x7B:
        depth += 1
    elif b == 0x7D:
        depth -= 1
if depth != 0:
    problems.append(f"a.rtf leaves {depth} groups open")
if shutil.which("soffice") and shutil.which("pdftotext"):
    profile = tempfile.mkdtemp(prefix="rtf_profile_")
    try:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                        "a.rtf"], check=True, capture_output=True, timeout=300)
        subprocess.run(["pdftotext", "-enc", "UTF-8", "a.pdf", "a.txt"], check=True, timeout=60)
        text = open("a.txt", encoding="utf-8").read()
        missing = [t for t in EXPECTED if t not in text]
        if missing:
            problems.append(f"the converted file does not show {missing}:\n" + text[:2000])
    finally:
        shutil.rmtree(profile, ignore_errors=True)
if problems:
    sys.exit("\n".join(problems))
