"""The PDF and PostScript files of the run: qpdf checks the PDF, ghostscript
reads the PostScript; no temporary file is left beside them. Without the
readers (scripts/install-deps --checkers) only the files themselves are looked at."""
import os
import shutil
import subprocess
import sys

problems = []
for name, magic in (("a.pdf", b"%PDF-"), ("a.ps", b"%!PS")):
    if not os.path.exists(name):
        problems.append(f"{name} was not written")
    elif not open(name, "rb").read(5).startswith(magic):
        problems.append(f"{name} does not start as its kind does")
left = [f for f in os.listdir(".") if ".yol-" in f]
if left:
    problems.append(f"temporary files left: {left}")


def check(command):
    if shutil.which(command[0]) is None:
        print(f"{command[0]} is not installed: not checked")
        return
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        problems.append(f"{' '.join(command)}: {run.stdout}{run.stderr}")


if not problems:
    check(["qpdf", "--check", "a.pdf"])
    check(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", "a.ps"])
if problems:
    sys.exit("\n".join(problems))
