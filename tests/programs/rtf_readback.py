"""Reading back an RTF file a program wrote: its shape (the RTF header, one
balanced group) and, where LibreOffice and poppler are installed, the text
and page of the PDF that LibreOffice makes of it. Imported by the programs'
check scripts."""
import os
import shutil
import subprocess
import tempfile


def shape_problems(path):
    """What is wrong with the file's shape, as a list of texts."""
    problems = []
    data = open(path, "rb").read()
    if not data.startswith(b"{\\rtf1\\ansi"):
        problems.append(f"{path} does not start with the RTF header")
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
            if depth < 0:
                break
    if depth != 0:
        problems.append(f"{path} leaves {depth} groups open" if depth > 0 else f"{path} closes a group it never opened")
    return problems


def can_convert():
    return bool(shutil.which("soffice") and shutil.which("pdftotext"))


def convert_to_pdf(path):
    """LibreOffice's PDF of the file (its path), with a profile of its own."""
    profile = tempfile.mkdtemp(prefix="rtf_profile_")
    try:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                        path], check=True, capture_output=True, timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return os.path.splitext(os.path.basename(path))[0] + ".pdf"


def pdf_text(pdf):
    subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", pdf, "readback.txt"], check=True, timeout=60)
    return open("readback.txt", encoding="utf-8").read()


def missing_texts(text, expected):
    """The expected texts the converted text does not show, in order."""
    missing = []
    at = 0
    for t in expected:
        found = text.find(t, at)
        if found < 0:
            missing.append(t)
        else:
            at = found
    return missing
