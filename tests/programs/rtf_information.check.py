"""The RTF bytes: the information group holds the title, author and operator
the statement gave; the first section is the contents page, with its TOC
field over the entries of type C ("\\tcf67"), and the body holds a hidden
\\tc entry for each table's level."""
import re

from program_checks import report

problems = []
rtf = open("i.rtf", encoding="latin-1").read()
info = re.search(r"\{\\info(.*?)\}\}", rtf, re.S)
for word, wanted in (("title", "Quarterly figures"), ("author", "Ann Author"), ("operator", "Otto Operator")):
    found = re.search(r"\{\\" + word + r" ([^}]*)\}", info.group(1) if info else "")
    if not found or found.group(1) != wanted:
        problems.append(f"the information's {word} is {found.group(1) if found else None!r}, expected {wanted!r}")
field = rtf.find("TOC \\tcf67")
first_table = rtf.find("_DBL_")
if field < 0:
    problems.append("no contents field")
elif first_table >= 0 and field > first_table:
    problems.append("the contents field comes after the first table of the body")
if len(re.findall(r"\{\\tc\\v [^}]*\\tcf67 \\tcl\d+ \}", rtf)) < 2:
    problems.append("fewer than two contents entries")
report(problems)
