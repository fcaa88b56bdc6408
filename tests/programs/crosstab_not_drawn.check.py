"""The cube tagset wrote the crosstab that the log says the others leave out."""
import sys

with open("f.xml", encoding="utf-8") as f:
    xml = f.read()
sys.exit(0 if "<cube name=" in xml and "<Dimension name=\"Rows\"" in xml else 1)
