"""pdffonts lists the faces f.pdf embeds: each is a face fontconfig gives for
a name of the printed style's lists (text: Times New Roman, Times, DejaVu
Serif, serif; listing: Courier New, Courier, DejaVu Sans Mono, monospace),
the text's and the listing's both there, and no face of the HTML style's
sans-serif list. The RTF font table names the style's faces."""
import re

from program_checks import Readers, report

TEXT = ["Times New Roman", "Times", "DejaVu Serif", "serif"]
LISTING = ["Courier New", "Courier", "DejaVu Sans Mono", "monospace"]
problems = []
readers = Readers(problems)


def squeezed(name):
    return re.sub(r"[^a-z]", "", name.lower())


def faces(names):
    """The family fontconfig matches for each name, squeezed."""
    return {squeezed(readers.run(["fc-match", "-f", "%{family[0]}", n])) for n in names}


lines = readers.run(["pdffonts", "f.pdf"]).splitlines()[2:]
embedded = {squeezed(re.sub(r"-(Regular|Bold|Italic|BoldItalic|Roman)$", "", line.split()[0].split("+")[-1]))
            for line in lines if line.strip()}
text, listing = faces(TEXT), faces(LISTING)
if not embedded & text:
    problems.append(f"f.pdf embeds no face of the text's list {sorted(text)}: {sorted(embedded)}")
if not embedded & listing:
    problems.append(f"f.pdf embeds no face of the listing's list {sorted(listing)}: {sorted(embedded)}")
if embedded - text - listing:
    problems.append(f"f.pdf embeds faces of no list of the style: {sorted(embedded - text - listing)}")

with open("f.rtf", encoding="latin-1") as f:
    table = re.search(r"\{\\fonttbl(.*?)\}\{\\colortbl", f.read(), re.S)
named = re.findall(r"\\fcharset\d+ ([^;]+);", table.group(1)) if table else []
if sorted(named) != ["Courier New", "Times New Roman"]:
    problems.append(f"f.rtf's font table names {named}")
report(problems)
