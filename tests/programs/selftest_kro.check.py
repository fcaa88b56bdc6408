"""Checks the page the kro cases printed last: pdfinfo reads kro.pdf as one
letter-sized page, and pdftotext finds the sample paragraph on it."""
import subprocess
import sys


def main():
    problems = []
    info = subprocess.run(["pdfinfo", "kro.pdf"], capture_output=True, text=True)
    if info.returncode != 0:
        problems.append("pdfinfo: " + info.stderr)
    else:
        fields = {k.strip(): " ".join(v.split()) for k, _, v in (line.partition(":") for line in info.stdout.splitlines())}
        if fields.get("Pages") != "1" or not fields.get("Page size", "").startswith("612 x 792 pts"):
            problems.append("pdfinfo: " + info.stdout)
    text = subprocess.run(["pdftotext", "kro.pdf", "-"], capture_output=True, text=True).stdout
    words = " ".join(text.split())
    for piece in ("The printer easel takes this paragraph", "A line of a single long word is set as it is."):
        if piece not in words:
            problems.append(f"pdftotext does not show {piece!r}: {words[:300]!r}")
    for p in problems:
        print(p)
    return 1 if problems else 0


sys.exit(main())
