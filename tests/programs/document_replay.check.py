"""The page the document procedure replayed beside the page written live: the
two are equal line for line, but for the differences listed in ALLOWED (each
with its reason). Both pass xmllint's HTML parser, and a headless chromium
renders the replayed page to an image of its window's size."""
import difflib
import os
import re
import sys

from program_checks import chromium_draws, xmllint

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
    for name in ("live.html", "replay.html"):
        problems.append(xmllint(name, "--html"))
    problems.append(chromium_draws("replay.html"))
    problems = [p for p in problems if p]
if problems:
    sys.exit("\n".join(problems))
