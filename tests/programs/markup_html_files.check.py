"""Reads the HTML 4 files markup_html_files.yol writes:

- xmllint's HTML parser reads each page without a word;
- the body's style sheet and the style-sheet file hold a rule for each
  element of the style, with the element's settings (the title's bold
  13pt, the header's background);
- every link of the contents file leads to an anchor of the body, one for
  each table; the pages file lists the pages;
- the frame file shows the body, contents and pages files, and headless
  chromium draws it and the linked page as PNGs of the window's size."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

problems = []


def read(name):
    with open(name, encoding="utf-8") as f:
        return f.read()


def check_html(name):
    r = subprocess.run(["xmllint", "--html", "--noout", name], capture_output=True, text=True)
    if r.returncode != 0 or r.stdout or r.stderr:
        problems.append(f"xmllint --html {name}: {r.stdout}{r.stderr}")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


def draw(name):
    profile = tempfile.mkdtemp()
    png = os.path.abspath(name + ".png")
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--hide-scrollbars", "--allow-file-access-from-files", f"--user-data-dir={profile}",
                    "--window-size=800,600", f"--screenshot={png}", "file://" + os.path.abspath(name)],
                   capture_output=True, timeout=120)
    shutil.rmtree(profile, ignore_errors=True)
    if not os.path.exists(png) or png_size(png) != (800, 600):
        problems.append(f"{name}: chromium drew no 800x600 picture")


def rules(text):
    """The class rules of a style sheet: class name -> its declarations."""
    return {m.group(1): m.group(2) for m in re.finditer(r"\.([A-Za-z]+) \{([^}]*)\}", text)}


def check_rules(where, text):
    found = rules(text)
    for element, settings in [("SystemTitle", ["font-weight: bold", "font-size: 13pt"]),
                              ("Header", ["background-color: #E8E8E8"]), ("Data", ["font-family: Arial"]),
                              ("Table", ["border-width: 1px"])]:
        if element not in found:
            problems.append(f"{where}: no rule for the element {element}: {sorted(found)}")
            continue
        for setting in settings:
            if setting.lower() not in found[element].lower():
                problems.append(f"{where}: the rule for {element} lacks {setting!r}: {found[element]}")


for name in ["b.html", "c.html", "p.html", "f.html", "s.html"]:
    check_html(name)

body = read("b.html")
style = re.search(r"<style type=\"text/css\">(.*?)</style>", body, re.S)
if not style:
    problems.append("b.html: no style sheet in its head")
else:
    check_rules("b.html", style.group(1))
if '<td class="Data' not in body or '<th class="Header' not in body:
    problems.append("b.html: the cells do not name their elements' classes")

check_rules("s.css", read("s.css"))
if '<link rel="stylesheet" type="text/css" href="s.css">' not in read("s.html"):
    problems.append("s.html: no link to s.css")
if "<style" in read("s.html"):
    problems.append("s.html: a style sheet in the page beside the link")

anchors = set(re.findall(r'<a name="([^"]+)">', body))
links = re.findall(r'<a href="([^"]+)"', read("c.html"))
if len(links) < 2:
    problems.append(f"c.html: {len(links)} links, not one for each table: {links}")
for link in links:
    page, _, anchor = link.partition("#")
    if page != "b.html" or anchor not in anchors:
        problems.append(f"c.html: the link {link} leads to no anchor of b.html ({sorted(anchors)})")
if "Page 1" not in read("p.html"):
    problems.append("p.html: the pages are not listed")

frame = read("f.html")
for shown in ['src="b.html"', 'src="c.html"', 'src="p.html"']:
    if shown not in frame:
        problems.append(f"f.html: no frame with {shown}")
draw("f.html")
draw("s.html")

if problems:
    print("\n".join(problems))
    sys.exit(1)
