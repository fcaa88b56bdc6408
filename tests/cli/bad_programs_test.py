"""Programs a newcomer gets wrong: each must end with the exit status given
and exactly the ERROR lines given, each naming the file and the line where
the problem starts.
Called as: bad_programs_test.py YOL WORK"""
import os
import shutil
import subprocess
import sys

MANY_GTITLES = " gtitle" * 35

CASES = [
    # An unclosed quote: its line, once, and nothing after it runs.
    ("unclosed_quote",
     "title 'A report;\n%put never;\nyol html close;\n",
     ["bad.yol line 1: A quoted string is not closed; the rest of the program is not run."], 1),
    ("unclosed_quote_in_a_step",
     "proc yoltest;\n  case 'yoltable2;\nrun;\n",
     ["bad.yol line 2: A quoted string is not closed; the rest of the program is not run."], 1),
    # A misspelt option: the file and line, and a short list of what could come.
    ("misspelt_option",
     "%put start;\nyol html bodyy='x.html';\n",
     ['bad.yol line 2: Syntax error at column 10: found "bodyy" where one of "(", ";", "ANCHOR", "ARCHIVE", '
      '"ATTR", "ATTRIBUTES", … is expected.'], 1),
    # An option of the markup family is no HTML option.
    ("markup_option_on_html",
     "yol html body='x.html'\n  author='me';\n",
     ['bad.yol line 2: Syntax error at column 3: found "author" where one of ";", "ANCHOR", "ARCHIVE", '
      '"ATTR", "ATTRIBUTES", "BASE", … is expected.'], 1),
    # A request with more items than the destination server passes on.
    ("over_the_server_list",
     "%put start;\nyol html3 body='x.html'" + MANY_GTITLES + ";\n",
     ["bad.yol line 2: The YOL statement was not carried out: the output system refused its request."], 1),
]


def main():
    yol, work = sys.argv[1:3]
    problems = []
    for name, program, errors, status in CASES:
        folder = os.path.join(work, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "user"))
        with open(os.path.join(folder, "bad.yol"), "w", encoding="utf-8") as f:
            f.write(program)
        env = dict(os.environ, YOL_USER=os.path.join(folder, "user"))
        run = subprocess.run([yol, "--log", "log.txt", "bad.yol"], cwd=folder, env=env, capture_output=True)
        log = open(os.path.join(folder, "log.txt"), encoding="utf-8").read()
        found = [line[len("ERROR: "):] for line in log.splitlines() if line.startswith("ERROR: ")]
        if found != errors or run.returncode != status:
            problems.append(f"{name}: status {run.returncode} (expected {status}), ERROR lines:\n  "
                            + "\n  ".join(found) + "\nexpected:\n  " + "\n  ".join(errors) + "\nlog:\n" + log)
    for p in problems:
        print(p)
    return 1 if problems else 0


sys.exit(main())
