// make_shipped SOURCE DIRECTORY: writes the templates and styles that the
// data file SOURCE describes into DIRECTORY/tmplmst.yis, the store that the
// library QUVHELP holds as its member TMPLMST. Run at build time; the modules
// come from the module directory, as the yol command's do. A data file that
// does not fit its layout, or an item the system refuses, fails the run with
// the line to blame on standard error.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shipped/shipped_source.h"
#include "shipped/shipped_store.h"

namespace {
int fail(const std::string& text) {
  std::fprintf(stderr, "make_shipped: %s\n", text.c_str());
  return 1;
}

bool read_file(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: make_shipped SOURCE DIRECTORY");
  std::string text;
  if (!read_file(argv[1], &text)) return fail(std::string("cannot read ") + argv[1]);
  std::vector<shipped::Item> items;
  std::string error;
  if (!shipped::read_source(text, &items, &error)) return fail(std::string(argv[1]) + ":" + error);
  const std::string problem = shipped::write_store(items, argv[2]);
  return problem.empty() ? 0 : fail(problem);
}
