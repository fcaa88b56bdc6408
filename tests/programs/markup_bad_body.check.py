# The HTML destination beside the failed CSV one wrote its file to the end.
import pathlib
import sys

html = pathlib.Path("h.html").read_text()
sys.exit(0 if html.rstrip().endswith("</HTML>") and "<TABLE" in html.upper() else 1)
