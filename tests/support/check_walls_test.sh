#!/bin/sh
# The wall check's own test: a copy of the source tree, clean, then with one
# crossing made on purpose in each kind of folder (a module, a benchmark, a
# test of another module), an include of a public face, and a listed crossing
# that is gone. Usage: check_walls_test.sh <source tree>
src=$(cd "$1" && pwd) || exit 2
check="$src/tests/support/check_walls.sh"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
fails=0

# The tree's sources, CMake lists and known list, without build folders.
(cd "$src" && find . \( -path './build*' -o -path './.*' \) -prune -o \
   \( -name '*.cpp' -o -name '*.h' -o -name '*.def' -o -name CMakeLists.txt -o -name wall_crossings.txt \) -print |
   tar cf - -T -) | (cd "$work" && tar xf -) || exit 2
cp -r "$work" "$work.clean" && trap 'rm -rf "$work" "$work.clean"' EXIT

# expect <name> <status wanted> <text the output must hold, or "">
expect() {
  out=$(sh "$check" "$work" 2>&1)
  status=$?
  if [ "$status" -ne "$2" ]; then
    echo "FAIL $1: the check answered $status, not $2"; printf '%s\n' "$out"; fails=1
  elif [ -n "$3" ] && ! printf '%s\n' "$out" | grep -qF -- "$3"; then
    echo "FAIL $1: the output does not name '$3'"; printf '%s\n' "$out"; fails=1
  else
    echo "ok $1"
  fi
}

# Back to the clean copy between cases.
reset() { rm -rf "$work" && cp -r "$work.clean" "$work"; }

# A file that exists in both modules' private folders: the printer's page
# engine and the RTF document.
private=destinations/printer/pages/placement.h
into=destinations/rtf/document/document.cpp

expect "the tree as it is" 0 ""

echo "#include \"$private\"" >> "$work/$into"
expect "a module includes another's private header" 1 "$into -> $private"
reset

echo "#include \"$private\"" >> "$work/bench/bench_main.cpp"
expect "a benchmark includes a module's private header" 1 "bench/bench_main.cpp -> $private"
reset

test_file=$(cd "$work" && ls tests/destinations/rtf/*_test.cpp | head -n 1)
echo "#include \"$private\"" >> "$work/$test_file"
expect "a test of another module includes a private header" 1 "$test_file -> $private"
reset

own=$(cd "$work" && ls tests/destinations/printer/*_test.cpp | head -n 1)
echo "#include \"$private\"" >> "$work/$own"
expect "a module's own test includes its private header" 0 ""
reset

echo '#include "destinations/generic/include/engine/line_engine.h"' >> "$work/$into"
echo '#include "destinations/oda/quvoda.h"' >> "$work/$into"
expect "a module includes a public header and a lookup entry" 0 ""
reset

echo "bench/bench_main.cpp -> $private" >> "$work/tests/support/wall_crossings.txt"
expect "a listed crossing that is gone" 1 "bench/bench_main.cpp -> $private"
reset

exit $fails
