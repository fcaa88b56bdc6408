// make_shipped SOURCES... DIRECTORY: compiles the template source files of
// the folders SOURCES (*.tpl, folder by folder in the order given, each
// folder's files in the order of their names) into DIRECTORY/
// tmplmst.yis, the store that the library QUVHELP holds as its member
// TMPLMST. Run at build time; the modules come from the module directory, as
// the yol command's do. A statement that logs more than a note fails the run
// with the file, line and column to blame on standard error, and the previous
// store stays.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shipped/shipped_store.h"

namespace {
int fail(const std::string& text) {
  std::fprintf(stderr, "make_shipped: %s\n", text.c_str());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: make_shipped SOURCES... DIRECTORY");
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc - 1; ++i) {
    const auto folder = shipped::source_files(argv[i]);
    if (folder.empty()) return fail(std::string("no template source (*.tpl) in ") + argv[i]);
    files.insert(files.end(), folder.begin(), folder.end());
  }
  const std::string problem = shipped::write_store(files, argv[argc - 1]);
  return problem.empty() ? 0 : fail(problem);
}
