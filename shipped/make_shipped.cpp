// make_shipped SOURCES DIRECTORY: compiles the template source files of the
// folder SOURCES (*.tpl, in the order of their names) into DIRECTORY/
// tmplmst.yis, the store that the library QUVHELP holds as its member
// TMPLMST. Run at build time; the modules come from the module directory, as
// the yol command's do. A statement that logs more than a note fails the run
// with the file, line and column to blame on standard error, and the previous
// store stays.
#include <cstdio>
#include <string>

#include "shipped/shipped_store.h"

namespace {
int fail(const std::string& text) {
  std::fprintf(stderr, "make_shipped: %s\n", text.c_str());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: make_shipped SOURCES DIRECTORY");
  const auto files = shipped::source_files(argv[1]);
  if (files.empty()) return fail(std::string("no template source (*.tpl) in ") + argv[1]);
  const std::string problem = shipped::write_store(files, argv[2]);
  return problem.empty() ? 0 : fail(problem);
}
