"""The texts of t.html (python's HTML parser) and of t.rtf, in their order:
the program's title, the table, then the four titles the note case sets, in
their order, and after them the case's first note."""
import re
from html.parser import HTMLParser

from program_checks import report


class Text(HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []

    def handle_data(self, data):
        self.parts.append(data)


page = Text()
page.feed(open("t.html", encoding="utf-8").read())
rtf = re.sub(r"\\[a-z]+-?\d* ?|[{}]", " ", open("t.rtf", encoding="latin-1").read())
problems = []
for name, text in (("t.html", " ".join(page.parts)), ("t.rtf", rtf)):
    at = [text.find(t) for t in ("The program title", "-123456789", "Title 1", "Title 2", "Title 3", "FOO",
                                 "Note 1")]
    if min(at) < 0 or at != sorted(at):
        problems.append(f"{name}: the texts come at {at}: the case's titles do not head its notes")
report(problems)
