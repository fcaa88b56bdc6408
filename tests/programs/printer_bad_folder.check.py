"""The destination whose folder is missing left nothing; the other wrote its file."""
import os
import sys

if not os.path.isfile("b.ps") or not open("b.ps", "rb").read(4) == b"%!PS":
    sys.exit("b.ps was not written")
if os.path.exists("nodir"):
    sys.exit("a folder was made for the refused file")
