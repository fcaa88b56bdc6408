#!/bin/sh
# The walls between modules, checked in the source tree given: no module
# includes another module's private header (*_internal.h), and no CMake
# source list reaches outside its folder (a parent path, or a .cpp named
# from the top of the tree).
cd "$1" || exit 2
bad=0
for m in destinations/html destinations/oda destinations/generic report statement selftest yolm yol; do
  if grep -rn '#include "[^"]*_internal\.h"' "$m" | grep -v "#include \"$m/"; then bad=1; fi
done
if grep -rn --include=CMakeLists.txt -e '\.\./' -e 'CMAKE_SOURCE_DIR}/[^ )]*\.cpp' \
     destinations report statement selftest yolm yol dsup; then
  bad=1
fi
exit $bad
