"""The strings the string3 case persists land in the run's own user library
(WORK/user), never in the user's."""
import os
import sys

STORE = os.path.join("user", "testit.yis")
if not os.path.isfile(STORE):
    print(f"the case wrote no {STORE} in the run's own user library")
    sys.exit(1)
