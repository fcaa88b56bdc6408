"""The HTML destination opened beside the failed ones wrote its page whole."""
import pathlib
import sys

html = pathlib.Path("good.html").read_text()
sys.exit(0 if html.rstrip().upper().endswith("</HTML>") and "<TABLE" in html.upper() else 1)
