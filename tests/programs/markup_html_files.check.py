"""Reads the HTML 4 files markup_html_files.yol writes:

- xmllint's HTML parser reads each page without a word;
- the body's style sheet and the style-sheet file hold a rule for each
  element of the style, with the element's settings (the title's bold
  13pt, the header's background);
- every link of the contents file leads to an anchor of the body, one for
  each table; the pages file lists the pages under its heading, each
  linked to the anchor where the page begins in the body; each of the two
  files is titled by its own name;
- the frame file shows the body, contents and pages files, and headless
  chromium draws it and the linked page as PNGs of the window's size."""
import re

from program_checks import chromium_draws, read, report, xmllint

problems = []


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
    problems.append(xmllint(name, "--html"))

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


def check_links(name, least, what):
    links = re.findall(r'<a href="([^"]+)"', read(name))
    if len(links) < least:
        problems.append(f"{name}: {len(links)} links, not one for each {what}: {links}")
    for link in links:
        page, _, anchor = link.partition("#")
        if page != "b.html" or anchor not in anchors:
            problems.append(f"{name}: the link {link} leads to no anchor of b.html ({sorted(anchors)})")


check_links("c.html", 2, "table")
check_links("p.html", 1, "page")
pages = re.findall(r'<li><a href="[^"]+" target="body">(Page \d+)</a></li>', read("p.html"))
if not pages or pages[0] != "Page 1":
    problems.append(f"p.html: the pages are not listed as links: {pages}")
if '<h1 class="PagesTitle">Pages</h1>' not in read("p.html"):
    problems.append("p.html: no heading of the style's PagesTitle element")
for name, title in [("c.html", "Contents"), ("p.html", "Pages")]:
    found = re.findall(r"<title>([^<]*)</title>", read(name))
    if found != [title]:
        problems.append(f"{name}: the page's title is {found}, not [{title!r}]")

frame = read("f.html")
for shown in ['src="b.html"', 'src="c.html"', 'src="p.html"']:
    if shown not in frame:
        problems.append(f"f.html: no frame with {shown}")
problems.append(chromium_draws("f.html", file_access=True))
problems.append(chromium_draws("s.html", file_access=True))

report(problems)
