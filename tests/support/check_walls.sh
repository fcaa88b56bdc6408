#!/bin/sh
# The walls between modules, checked in the source tree given:
# - no module includes another module's private header (*_internal.h);
# - no CMake source list reaches outside its folder (a parent path, or a
#   .cpp named from the top of the tree);
# - the fuzz targets, benchmarks and tests reach a module only through its
#   public face: its include/ folder and its lookup entry (quv*.h at its
#   top). A test under tests/<module>/ is the module's own and may include
#   its private headers. The generic document layer's headers are the base
#   the other destinations are built on (they include them), so outside its
#   include/ only its *_internal.h headers are private there. The crossings
#   this check found when it was made are listed in
#   tests/support/wall_crossings.txt, to be removed as each module gives
#   its public entry; a new crossing, or a listed one that is gone, fails.
cd "$1" || exit 2
bad=0
for m in destinations/html destinations/oda destinations/generic report statement selftest yolm yol; do
  if grep -rn '#include "[^"]*_internal\.h"' "$m" | grep -v "#include \"$m/"; then bad=1; fi
done
if grep -rn --include=CMakeLists.txt -e '\.\./' -e 'CMAKE_SOURCE_DIR}/[^ )]*\.cpp' \
     destinations report statement selftest yolm yol dsup; then
  bad=1
fi

# The module a path belongs to, or nothing.
module_of() {
  for m in destinations/*/ report/ statement/ selftest/ yolm/ yol/ xml/ remote/ subs/; do
    case "$1" in "$m"*) echo "${m%/}"; return ;; esac
  done
}

# Every include of a private path of another module from fuzz/, bench/ and
# tests/, one "file -> included path" a line.
crossings() {
  grep -rn --include='*.cpp' --include='*.h' '^#include "[^"]*"' fuzz bench tests |
    sed 's/^\([^:]*\):[0-9]*:#include "\([^"]*\)".*/\1 \2/' |
    while read -r file path; do
      [ -f "$path" ] || continue  # a header of the tests' own tree
      m=$(module_of "$path")
      [ -n "$m" ] || continue
      case "$file" in "tests/$m/"*) continue ;; esac
      case "$path" in
        "$m"/include/*|"$m"/*/include/*) continue ;;
        "$m"/quv*.h) continue ;;
        destinations/generic/*_internal.h) ;;
        destinations/generic/*) continue ;;
      esac
      echo "$file -> $path"
    done | sort -u
}

listed=tests/support/wall_crossings.txt
found=$(crossings)
new=$(printf '%s\n' "$found" | grep -v '^$' | grep -vxF -f "$listed")
gone=$(grep -v '^#' "$listed" | grep -v '^$' | grep -vxF "$found")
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
