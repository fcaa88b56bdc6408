// libFuzzer target for the yol program reader: statements, macro symbols and
// their substitution, titles and options, run through the whole statement
// table as the yol command runs a program. Run it over its seeds, with the
// inputs it finds going to a folder of their own:
//   program_reader_fuzz NEW_INPUTS_DIR fuzz/corpus/program_reader
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "cli/command.h"
#include "cli/statement_table.h"
#include "host/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const StatementTable table = [] {
    host_log_set_stream(std::fopen("/dev/null", "w"));
    return standard_statements();
  }();
  run_program_text("fuzz.yol", std::string_view(reinterpret_cast<const char*>(data), size), table);
  return 0;
}
