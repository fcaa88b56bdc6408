"""The RTF files of the program: one per output object and one with the
titles in the body. Where LibreOffice is installed, every page shows its own
page number (and, where the titles are in the header, the page count); every page of a file with the titles in the header and footer
shows the title and the footnote, and the file with the titles in the body
shows them where its outputs start and end; the tables' cells come through."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

problems = []
files = sorted(glob.glob("r*.rtf")) + ["h.rtf"]
if len(files) < 3:
    problems.append(f"expected a file per output object, found {files}")
for name in files:
    if os.path.exists(name + ".part"):
        problems.append(f"{name}.part was left behind")
    if not open(name, "rb").read().startswith(b"{\\rtf1"):
        problems.append(f"{name} does not start with the RTF header")
if shutil.which("soffice") and shutil.which("pdftotext") and shutil.which("pdfinfo"):
    profile = tempfile.mkdtemp(prefix="rtf_profile_")
    try:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf"]
                       + files, check=True, capture_output=True, timeout=600)
        seen = ""
        for name in files:
            pdf = name[:-4] + ".pdf"
            in_body = name == "h.rtf"
            whole = ""
            info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
            pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
            for k in range(1, pages + 1):
                text = subprocess.run(["pdftotext", "-enc", "UTF-8", "-f", str(k), "-l", str(k), pdf, "-"],
                                      check=True, capture_output=True, text=True).stdout
                seen += text
                whole += text
                lines = [line.strip() for line in text.splitlines()]
                for wanted in ["Report in RTF", "The foot of the page"]:
                    if wanted not in text and not in_body:
                        problems.append(f"{pdf} page {k} does not show {wanted!r}")
                if str(k) not in lines:
                    problems.append(f"{pdf} page {k} does not show its page number")
                if not in_body and f"Page {k} of {pages}" not in text:
                    problems.append(f"{pdf} page {k} does not show 'Page {k} of {pages}'")
            for wanted in ["Report in RTF", "The foot of the page"]:
                if in_body and wanted not in whole:
                    problems.append(f"{pdf} does not show {wanted!r}")
        for cell in ["666", "-123456789", "Batch line number: 3", "Note 1"]:
            if cell not in seen:
                problems.append(f"no file shows {cell!r}")
    finally:
        shutil.rmtree(profile, ignore_errors=True)
if problems:
    sys.exit("\n".join(problems))
