"""The page the document procedure replayed beside the page written live: the
two are equal line for line, but for the differences listed in ALLOWED (each
with its reason). Both pass xmllint's HTML parser, and a headless chromium,
where installed, renders the replayed page to a non-empty image."""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

# (pattern, replacement): parts of a page that differ by design between a
# live run and its replay.
ALLOWED = [
]


def normalised(name):
    with open(name, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for pattern, replacement in ALLOWED:
        text = re.sub(pattern, replacement, text)
    return text.splitlines()


problems = []
for name in ("live.html", "replay.html"):
    if not os.path.exists(name):
        problems.append(f"{name} was not written")
if not problems:
    live, replay = normalised("live.html"), normalised("replay.html")
    if live != replay:
        diff = difflib.unified_diff(live, replay, "live.html", "replay.html", lineterm="", n=1)
        problems.append("the replayed page differs:\n" + "\n".join(list(diff)[:60]))
    if shutil.which("xmllint"):
        for name in ("live.html", "replay.html"):
            run = subprocess.run(["xmllint", "--html", "--noout", name], capture_output=True, text=True)
            if run.returncode != 0 or run.stdout or run.stderr:
                problems.append(f"xmllint {name}: " + run.stdout + run.stderr)
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if browser:
        with tempfile.TemporaryDirectory() as home:
            shot = os.path.join(home, "replay.png")
            run = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + home,
                                  "--screenshot=" + shot, "--window-size=800,600",
                                  "file://" + os.path.abspath("replay.html")],
                                 capture_output=True, text=True, timeout=120)
            if not os.path.exists(shot) or os.path.getsize(shot) == 0:
                problems.append("chromium rendered no image of replay.html: " + run.stderr[-400:])
if problems:
    sys.exit("\n".join(problems))
