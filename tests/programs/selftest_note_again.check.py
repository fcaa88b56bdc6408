# Every run of the note case wrote its last note, in both files.
import pathlib
import sys

ok = True
for name in ("n.html", "n.rtf"):
    text = pathlib.Path(name).read_text(errors="replace")
    if text.count("Note3") != 4:
        print(name, "holds", text.count("Note3"), "of the four runs' last note")
        ok = False
sys.exit(0 if ok else 1)
