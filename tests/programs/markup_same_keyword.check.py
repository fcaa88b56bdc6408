# Both destinations of the one tagset wrote their files whole.
import pathlib
import sys

problems = []
for name in ("b.html", "s.html"):
    text = pathlib.Path(name).read_text()
    if "<table" not in text.lower() or not text.rstrip().lower().endswith("</html>"):
        problems.append(name + ": no table, or not ended")
if "{" not in pathlib.Path("s.css").read_text():
    problems.append("s.css: no style rules")
if '<link rel="stylesheet" type="text/css" href="s.css">' not in pathlib.Path("s.html").read_text():
    problems.append("s.html: no link to s.css")
print("\n".join(problems))
sys.exit(1 if problems else 0)
