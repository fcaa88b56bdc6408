"""errors.html holds the table twice: once from the path that names it (the
missing path before it in the list does not stop it) and once from the
REPLAY that names the HTML destination; the REPLAY whose destinations are
not open adds nothing, and so does the one whose replacement template does
not exist."""
import sys

with open("errors.html", encoding="utf-8", errors="replace") as f:
    page = f.read()
tables = page.count("<b>_DBL_</b>")
if tables != 2:
    sys.exit(f"errors.html shows the replayed table {tables} times, not 2")
