"""The README's picture shows the tour's page as it is: the digest of the page
the tour writes now must be the one scripts/tour-picture recorded beside the
picture (docs/tour.html.sha256) when it made docs/tour.png.
Called as: tour_digest_test.py PAGE RECORDED"""
import hashlib
import sys

page, recorded = sys.argv[1], sys.argv[2]
with open(page, "rb") as f:
    now = hashlib.sha256(f.read()).hexdigest()
try:
    with open(recorded, encoding="ascii") as f:
        then = f.read().strip()
except FileNotFoundError:
    then = "(none recorded)"
if now != then:
    print(f"The tour's page changed since docs/tour.png was made (digest {now}, recorded {then}):\n"
          "run scripts/tour-picture after `make run`, and commit docs/tour.png, docs/tour-pdf.png "
          "and docs/tour.html.sha256.")
    sys.exit(1)
