#include <stdlib.h>

#include "host/core/sanitizer_suppressions.h"
#include "cli/command.h"

int main(int argc, char** argv) {
#ifdef YOL_DEFAULT_HELP_DIR
  // The shipped templates and styles of this build, unless YOL_HELP names others.
  setenv("YOL_HELP", YOL_DEFAULT_HELP_DIR, 0);
#endif
  return yol_main(argc, argv);
}
