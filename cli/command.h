// The yol command: its command line, and a program file run in a host session.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/parsing/macros.h"

class StatementTable;

namespace exit_status {
constexpr int clean = 0;
constexpr int failed = 1;  // a statement failed
constexpr int usage = 2;   // a wrong command line, or a program file that cannot be read
}  // namespace exit_status

// The largest program file run unless --max-program-size says otherwise.
constexpr uint64_t kDefaultMaxProgramSize = uint64_t{256} << 20;

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string log;      // the log file; empty: standard error
  std::string print;    // the print file; empty: standard output
  std::string program;
  uint64_t max_program_size = kDefaultMaxProgramSize;
  uint64_t max_macro_size = macro::kDefaultTableSize;  // the bound of the macro symbol table
  std::string error;    // what is wrong with the command line
};

CommandLine parse_command_line(int argc, const char* const* argv);

// Runs a program file in a host session with the statements of the table and
// answers the exit status. Log lines go where the host log is set to go.
// A file larger than `max_size` bytes is not run (an ERROR, exit status usage).
int run_program_file(const std::string& path, const StatementTable& table,
                     uint64_t max_size = kDefaultMaxProgramSize);

// Runs program text as the file `name` in a host session of its own, with the
// run's symbols, titles and options starting and ending empty; answers how
// many statements failed, and in closing_failed whether closing the session
// (its destinations) at the end logged an ERROR. The fuzz target of the
// program reader calls it too.
int32_t run_program_text(const std::string& name, std::string_view program, const StatementTable& table,
                         bool* closing_failed = nullptr);

// The whole command: what main calls.
int yol_main(int argc, const char* const* argv);
