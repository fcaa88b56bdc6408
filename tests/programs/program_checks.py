"""What the program checks (<program>.check.py, run in the program's work
folder) share: reading a file, the outside readers a file is given to
(xmllint, headless chromium, the PDF tools) and the end of a check. Each reader answers
the problem it found as a text, or None when the file passed."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

WINDOW = (800, 600)


def read(name):
    with open(name, encoding="utf-8") as f:
        return f.read()


def xmllint(name, *options):
    """xmllint --noout with the options (--html, --valid ...) must say nothing."""
    r = subprocess.run(["xmllint", "--noout", *options, name], capture_output=True, text=True, errors="replace")
    if r.returncode != 0 or r.stdout or r.stderr:
        return f"xmllint {' '.join(options)} {name}: {r.stdout}{r.stderr}".replace("  ", " ")
    return None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


def chromium_draws(name, file_access=False):
    """Headless chromium draws the page as a PNG of the window's size (beside
    the page, as <name>.png). `file_access` lets a page read its frames'
    and style sheets' files."""
    profile = tempfile.mkdtemp()
    png = os.path.abspath(name + ".png")
    command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", f"--user-data-dir={profile}", f"--window-size={WINDOW[0]},{WINDOW[1]}",
               f"--screenshot={png}", "file://" + os.path.abspath(name)]
    if file_access:
        command.insert(-3, "--allow-file-access-from-files")
    try:
        r = subprocess.run(command, capture_output=True, text=True, timeout=120)
        said = r.stderr[-400:]
    except subprocess.TimeoutExpired:
        said = "no answer in 120 seconds"
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if not os.path.exists(png) or png_size(png) != WINDOW:
        return f"{name}: chromium drew no {WINDOW[0]}x{WINDOW[1]} picture ({said})"
    return None


class Readers:
    """Outside readers run for a check: one that fails goes into the check's
    problems with what it said."""

    def __init__(self, problems):
        self.problems = problems

    def run(self, command):
        """The reader's output."""
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            self.problems.append(f"{' '.join(command)}: {done.stdout}{done.stderr}")
        return done.stdout

    def pdf_pages(self, pdf):
        """How many pages pdfinfo counts (0 when it cannot read the file)."""
        for line in self.run(["pdfinfo", pdf]).splitlines():
            if line.startswith("Pages:"):
                return int(line.split()[1])
        return 0

    def pdf_page_text(self, pdf, page):
        """One page's text as pdftotext lays it out."""
        return self.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"])


def report(problems):
    """Ends the check: each problem on a line of its own, and a failure when
    there is any. None entries (readers that found nothing) are passed over."""
    found = [p for p in problems if p]
    if found:
        print("\n".join(found))
        sys.exit(1)
