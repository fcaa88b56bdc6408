#!/bin/sh
# The walls between modules, checked in the source tree given:
# - a file reaches another module only through the module's public face: its
#   include/ folders and its lookup entry (the quv*.h at its top, which names
#   the module's class lookup for the host). This holds in every folder: the
#   modules, the command (cli/), the stand-ins, the tests, fuzz targets and
#   benchmarks. A test under tests/<module>/ is the module's own and may
#   include its private headers. The crossings this check found when it was
#   made are listed in tests/support/wall_crossings.txt, to be removed as
#   each module gives its public entry; a new crossing, or a listed one that
#   is gone, fails;
# - no CMake source list reaches outside its folder (a parent path, or a
#   .cpp named from the top of the tree).
# The shared code below the modules (host/, hostcm/, dsup/, gap/) is the
# floor every module stands on, and the command and the stand-ins (cli/,
# standins/) are the programs above them, which tests link whole: all of
# their headers are their face.
cd "$1" || exit 2
bad=0
if grep -rn --include=CMakeLists.txt -e '\.\./' -e 'CMAKE_SOURCE_DIR}/[^ )]*\.cpp' \
     destinations report statement selftest yolm yol dsup; then
  bad=1
fi

# The modules, each a folder (a destination is a folder of destinations/).
modules=$(ls -d destinations/*/ | sed 's#/$##')
modules="$modules report statement selftest yolm yol xml remote subs graphengine templates"

# Every include of a private path of another module, one "file -> included
# path" a line. The sources are the tree's own (no build folder).
crossings() {
  find . \( -path './build*' -o -path './.*' \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
    sed 's#^\./##' > "$work/files"
  xargs grep -Hn '^#include "[^"]*"' < "$work/files" |
    sed 's/^\([^:]*\):[0-9]*:#include "\([^"]*\)".*/\1 \2/' |
    awk -v modules="$modules" -v files="$work/files" '
      BEGIN {
        n = split(modules, module, " ")
        while ((getline f < files) > 0) exists[f] = 1
      }
      function module_of(path,   k) {
        for (k = 1; k <= n; ++k)
          if (index(path, module[k] "/") == 1) return module[k]
        return ""
      }
      {
        file = $1; path = $2
        if (!(path in exists)) next           # a header of the tests own tree
        m = module_of(path)
        if (m == "") next                     # the shared floor
        if (index(file, m "/") == 1 || index(file, "tests/" m "/") == 1) next
        rest = substr(path, length(m) + 2)
        if (rest ~ /^include\// || rest ~ /\/include\//) next
        if (rest ~ /^quv[^\/]*\.h$/) next     # the lookup entry
        print file " -> " path
      }' | sort -u
}

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
listed=tests/support/wall_crossings.txt
crossings > "$work/found"
grep -v '^#' "$listed" | grep -v '^$' > "$work/listed"
new=$(grep -vxF -f "$work/listed" "$work/found")
gone=$(grep -vxF -f "$work/found" "$work/listed")
if [ -n "$new" ]; then
  echo "A private path of another module is included (use its include/ entry):"
  printf '%s\n' "$new"
  bad=1
fi
if [ -n "$gone" ]; then
  echo "Listed in $listed but no longer crossing (remove the line):"
  printf '%s\n' "$gone"
  bad=1
fi
exit $bad
