"""The trace of v.xml, one event a line with the values it read: every event
reads the file it writes ("body") and the tagset's no-break space and split
texts; from the procedure's own event on it reads the procedure's name, from
the output's event on the output's name, from the table's event on its column
count, the data events among them."""
from program_checks import report

problems = []
lines = [dict(f.split("=", 1) for f in line.split()[1:]) | {"event": line.split()[0]}
         for line in open("v.xml", encoding="utf-8") if line.strip()]
seen = set()
for n, values in enumerate(lines, 1):
    seen.add(values["event"])
    wanted = {"file": "body", "space": "~", "split": "|"}
    if "proc" in seen:
        wanted["proc"] = "YOLTEST"
    if "output" in seen:
        wanted["out"] = "Test1"
    if "table" in seen:
        wanted["cols"] = "4"
    wrong = {k: values.get(k) for k, v in wanted.items() if values.get(k) != v}
    if wrong:
        problems.append(f"v.xml line {n} ({values['event']}): {wrong}")
if "data" not in seen:
    problems.append("v.xml has no data events")
report(problems[:10])
