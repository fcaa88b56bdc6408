// The yol command: runs a program file statement by statement.
#include "cli/command.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "cli/program_run.h"
#include "cli/statement_table.h"
#include "cli/texts.h"
#include "host/classes/classes.h"
#include "host/core/letter_case.h"
#include "host/stores/filerefs.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/options.h"
#include "host/services/print_file.h"
#include "host/core/tasks.h"
#include "host/services/titles.h"

namespace {
// Keeps a file over the limit apart from one that cannot be read, because the caller reports the
// two with different texts and only a failure fills in a reason.
enum class ReadResult { read, failed, too_large };

// Reads a whole file of at most `limit` bytes; the reason when it cannot. A
// device or pipe is read only as far as the limit, never to its end.
ReadResult read_file(const std::string& path, uint64_t limit, std::string* text, std::string* reason) {
  std::error_code ec;
  // On Linux fopen opens a directory for reading and only the read fails, so directories are
  // turned away here with their proper reason.
  if (std::filesystem::is_directory(path, ec)) {
    *reason = std::strerror(EISDIR);
    return ReadResult::failed;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *reason = std::strerror(errno);
    return ReadResult::failed;
  }
  ReadResult result = ReadResult::read;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // Tested before the append, so the text never grows past the limit. A file of exactly the
    // limit passes: with a limit of 100 and 60 bytes held, 40 more fit and 41 do not.
    if (text->size() + n > limit) {
      result = ReadResult::too_large;
      text->clear();
      break;
    }
    text->append(buffer, n);
  }
  // fread returns 0 both at the end of the file and on an error, and only ferror tells them apart.
  // After a failure the text may hold the part already read, so callers must go by the result.
  if (result == ReadResult::read && std::ferror(file)) {
    *reason = std::strerror(errno);
    result = ReadResult::failed;
  }
  std::fclose(file);
  return result;
}

// A size in bytes with an optional K, M or G (powers of 1024); false when it is none.
bool parse_size(std::string_view text, uint64_t* size) {
  int shift = 0;
  if (!text.empty()) {
    const char last = upper_char(text.back());
    // The suffix becomes a shift: "4K" leaves "4" and shift 10, which gives 4096.
    shift = last == 'K' ? 10 : last == 'M' ? 20 : last == 'G' ? 30 : 0;
    if (shift) text.remove_suffix(1);
  }
  uint64_t n = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be digits: a bare "K" is empty by now, "12x" stops short of the end, and a
  // number beyond 64 bits comes back as an error. The size is left untouched whenever the answer
  // is false.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  // Rejects what the shift would push out of 64 bits. For G the largest number is 17179869183; one
  // more would wrap to 0.
  if (n > (UINT64_MAX >> shift)) return false;
  *size = n << shift;
  return true;
}

// --NAME N or --NAME=N: one of the command's size settings.
bool size_argument(std::string_view arg, std::string_view name, int argc, const char* const* argv, int* i,
                   uint64_t* size, std::string* error) {
  // Here the name includes its dashes, unlike in file_argument. True means that the argument was
  // this setting, even when its value was bad; the caller learns that from the error text.
  if (arg.rfind(name, 0) != 0) return false;
  std::string_view value;
  if (arg.size() > name.size() && arg[name.size()] == '=') value = arg.substr(name.size() + 1);
  else if (arg.size() == name.size() && *i + 1 < argc) value = argv[++*i];
  else if (arg.size() != name.size()) return false;
  // A setting that comes last without a value arrives here empty, fails to parse and is reported
  // like any other bad size.
  if (!parse_size(value, size)) *error = texts::bad_size_setting(name, value);
  return true;
}

// --NAME FILE or --NAME=FILE: one of the command's output files.
bool file_argument(std::string_view arg, std::string_view name, int argc, const char* const* argv, int* i,
                   std::string* file, std::string* error) {
  if (arg.size() < name.size() + 2 || arg.substr(0, 2) != "--" || arg.substr(2, name.size()) != name) return false;
  const std::string_view rest = arg.substr(2 + name.size());
  // The separate form takes the next argument and moves the caller's index past it, so that the
  // file is not read again as the program.
  if (rest.empty()) {
    if (*i + 1 < argc) *file = argv[++*i];
  } else if (rest[0] == '=') {
    *file = std::string(rest.substr(1));
  } else {
    // A longer word that merely starts with the name, such as --logs for "log", is left for the
    // caller to reject.
    return false;
  }
  if (file->empty()) *error = texts::needs_file(name);
  return true;
}

// Opens one output file of the command; null after writing why not.
std::FILE* open_output(std::string_view option, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file)
    std::fprintf(stderr, "ERROR: %s\n", texts::file_not_opened(option, path, std::strerror(errno)).c_str());
  return file;
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The run's own state starts and ends empty, so that runs in one process do
// not see each other's symbols, titles or options.
void reset_run_state() {
  host_macros_reset();
  host_titles_reset();
  host_options_reset();
}

// Whether two paths name one existing file (opening the log must not empty the program).
bool same_file(const std::string& a, const std::string& b) {
  // An error, such as neither file existing yet, counts as not the same.
  std::error_code ignored;
  return std::filesystem::equivalent(a, b, ignored);
}

int usage_error(const std::string& text) {
  std::fprintf(stderr, "ERROR: %s\n%s\n", text.c_str(), texts::usage_line().c_str());
  return exit_status::usage;
}
}  // namespace

// Stops at the first error, so arguments after it are not looked at: "--bogus --help" is an error,
// while "--help --bogus" still shows the help, because yol_main tests help before the error.
CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc && line.error.empty(); ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (file_argument(arg, "log", argc, argv, &i, &line.log, &line.error) ||
               file_argument(arg, "print", argc, argv, &i, &line.print, &line.error)) {
      continue;
    } else if (size_argument(arg, "--max-program-size", argc, argv, &i, &line.max_program_size, &line.error) ||
               size_argument(arg, "--max-macro-size", argc, argv, &i, &line.max_macro_size, &line.error)) {
      continue;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Comes after the known options, so what is left with a leading dash is unknown. A lone "-"
      // is too short for this test and is taken as the program's name.
      line.error = texts::unknown_argument(arg);
    } else if (!line.program.empty()) {
      line.error = texts::many_programs();
    } else {
      line.program = std::string(arg);
    }
  }
  if (line.error.empty() && !line.help && !line.version && line.program.empty()) line.error = texts::no_program();
  return line;
}

// Answers the failure count from ProgramRun. The log's error count is reset only at the start, so
// that run_program_file can still read it afterwards.
int32_t run_program_text(const std::string& name, std::string_view program, const StatementTable& table,
                         bool* closing_failed) {
  reset_run_state();
  host_log_reset_counts();
  Session* session = host_session_begin("YOL");
  int32_t failed = ProgramRun(name, program, table).run();
  // Ending the session can log errors of its own. Counting before and after it tells those from
  // the program's: 2 before and 3 after means that closing failed.
  const int32_t errors_before_end = host_log_error_count();
  host_session_end(session);
  if (closing_failed) *closing_failed = host_log_error_count() > errors_before_end;
  host_classes_reset();
  host_libraries_end();
  reset_run_state();
  return failed;
}

int run_program_file(const std::string& path, const StatementTable& table, uint64_t max_size) {
  std::string program;
  std::string reason;
  switch (read_file(path, max_size, &program, &reason)) {
    case ReadResult::read: break;
    case ReadResult::failed:
      host_log_error(texts::program_not_read(path, reason));
      return exit_status::usage;
    case ReadResult::too_large:
      host_log_error(texts::program_too_large(path, max_size));
      return exit_status::usage;
  }
  const std::string file = base_name(path);
  bool closing_failed = false;
  int32_t failed = run_program_text(file, program, table, &closing_failed);
  // Both counts are needed, since an error logged while the session ends comes too late for the
  // count of failures.
  bool clean = failed == 0 && host_log_error_count() == 0;
  host_log_note(clean ? texts::run_clean(file) : texts::run_failed(file, failed, closing_failed));
  return clean ? exit_status::clean : exit_status::failed;
}

int yol_main(int argc, const char* const* argv) {
  CommandLine line = parse_command_line(argc, argv);
  if (line.help) {
    std::fputs(texts::usage().c_str(), stdout);
    return exit_status::clean;
  }
  if (line.version) {
    std::puts(texts::version().c_str());
    return exit_status::clean;
  }
  if (!line.error.empty()) return usage_error(line.error);
  // These checks must come before open_output, whose "w" mode empties an existing file.
  if (!line.log.empty() && same_file(line.log, line.program))
    return usage_error(texts::file_is_program("log", line.log));
  if (!line.print.empty() && same_file(line.print, line.program))
    return usage_error(texts::file_is_program("print", line.print));
  // The names are compared as well, because two equal paths to a file that does not exist yet are
  // not equivalent to the file system.
  if (!line.print.empty() && !line.log.empty() && (line.print == line.log || same_file(line.print, line.log)))
    return usage_error(texts::print_is_log(line.print));
  std::FILE* log = line.log.empty() ? nullptr : open_output("log", line.log);
  if (!line.log.empty() && !log) return exit_status::usage;
  std::FILE* print = line.print.empty() ? nullptr : open_output("print", line.print);
  if (!line.print.empty() && !print) {
    if (log) std::fclose(log);
    return exit_status::usage;
  }
  // The streams are switched only once both files are open, so the early returns above have no
  // redirection to undo.
  if (log) host_log_set_stream(log);
  if (print) host_print_set_stream(print);
  // No destination may write over the log or the print file.
  if (log) host_file_claim(line.log, "the log");
  if (print) host_file_claim(line.print, "the print file");
  host_macros_set_limit(line.max_macro_size);
  int status = run_program_file(line.program, standard_statements(), line.max_program_size);
  // Each stream is turned away from its file before the file is closed, so nothing later writes to
  // a closed one. The log goes last and can still take messages while the print file is put away.
  if (print) {
    host_file_release(line.print);
    host_print_set_stream(stdout);
    std::fclose(print);
  }
  if (log) {
    host_file_release(line.log);
    host_log_set_stream(nullptr);
    std::fclose(log);
  }
  return status;
}
