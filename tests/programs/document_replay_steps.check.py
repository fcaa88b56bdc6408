"""The RTF bytes of both files: the first step's table (its column _SHT_)
comes before a section break (\\sect) and the second step's (the value
1.666666) after it, live and replayed alike."""
from program_checks import report

problems = []
for name in ("live.rtf", "replay.rtf"):
    rtf = open(name, encoding="latin-1").read()
    first, second = rtf.find("_SHT_"), rtf.find("1.666666")
    breaks = [i for i in range(len(rtf)) if rtf.startswith("\\sect", i) and not rtf.startswith("\\sectd", i)]
    if first < 0 or second < 0 or not any(first < b < second for b in breaks):
        problems.append(f"{name}: no section break between the steps (tables at {first}, {second}; breaks {breaks})")
report(problems)
