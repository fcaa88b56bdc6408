"""No store was made for the documents document_absent.yol names."""
import glob
import sys

made = glob.glob("*nosuch*") + glob.glob("user/*nosuch*")
if made:
    print(f"stores were made: {made}")
    sys.exit(1)
