"""t.html holds the table once: the REPLAY with a template that does not
exist adds nothing, the REPLAY after it adds the table."""
import sys

with open("t.html", encoding="utf-8", errors="replace") as f:
    page = f.read()
tables = page.count("<b>_DBL_</b>")
if tables != 1:
    sys.exit(f"t.html shows the replayed table {tables} times, not 1")
