// make_devices SOURCE DIRECTORY: writes the graphics devices that the data
// file SOURCE lists into DIRECTORY/devices.ycat, the catalog that the library
// QUVHELP holds as DEVICES. Run at build time; a line that does not fit its
// layout fails the run with the line to blame on standard error.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/graphics/graph_library.h"
#include "host/stores/libraries.h"

namespace {
int fail(const std::string& text) {
  std::fprintf(stderr, "make_devices: %s\n", text.c_str());
  return 1;
}
constexpr const char kTarget[] = "SHIPDEV";
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: make_devices SOURCE DIRECTORY");
  std::ifstream in(argv[1]);
  if (!in) return fail(std::string("cannot read ") + argv[1]);
  if (failed(host_library_assign(kTarget, argv[2], false))) return fail(std::string("cannot use ") + argv[2]);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string name, driver, format, description, word;
    if (!(words >> name) || name[0] == '#') continue;
    if (!(words >> driver >> format)) return fail(std::string(argv[1]) + ":" + std::to_string(number) + ": name, driver and format");
    while (words >> word) description += (description.empty() ? "" : " ") + word;
    if (format == "-") format.clear();
    if (failed(host_device_write(kTarget, name, driver, format, description, 0)))
      return fail(std::string(argv[1]) + ":" + std::to_string(number) + ": the device " + name + " cannot be written");
  }
  return 0;
}
