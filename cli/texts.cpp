/*
 * Builds the wording of the command's messages, in the main one function for one message, and
 * returns it as a string; writing it to the log is left to the caller. Text that comes from the
 * program or the command line mostly passes through quoted() or cut(), which keep a long one from
 * filling the line. Limits are taken from shared constants or from arguments where the message
 * names the bound that was met.
 */
#include "cli/texts.h"
#include <cstdio>

#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/services/titles.h"

#ifndef YOL_VERSION
// Stands in when the build sets no YOL_VERSION. A build that sets it must give a string with its
// quotes, since version() appends it to a std::string.
#define YOL_VERSION "0.0.0"
#endif

namespace texts {
// For names that stand in a sentence without quotes. A text at the limit stays whole; a longer one
// is cut and its full size told. Were the limit 5, ABCDEFG would give ABCDE... (7 characters).
std::string cut(std::string_view s) {
  if (s.size() <= kQuotedLimit) return std::string(s);
  return std::string(s.substr(0, kQuotedLimit)) + "... (" + std::to_string(s.size()) + " characters)";
}
// The closing quote comes before the dots, which shows that they are not part of the text: abcdef
// with a limit of 3 gives "abc"... (6 characters). Paths are passed with kPathLimit, a limit of
// their own.
std::string quoted(std::string_view s, size_t limit) {
  if (s.size() <= limit) return "\"" + std::string(s) + "\"";
  return "\"" + std::string(s.substr(0, limit)) + "\"... (" + std::to_string(s.size()) + " characters)";
}

// Has no line end, so it can stand alone as well as open usage().
std::string usage_line() {
  return "Usage: yol [--log FILE] [--print FILE] [--max-program-size BYTES] [--max-macro-size BYTES] PROGRAM";
}

// The sizes 256M, 64M and 64 bytes and the exit statuses are written out here, not taken from
// constants, so a change to one of them in the code must be made here too.
std::string usage() {
  return usage_line() +
         "\n"
         "       yol --help | --version\n"
         "\n"
         "Runs the statements of the program file PROGRAM one after the other and\n"
         "writes NOTE, WARNING and ERROR lines to standard error, or to FILE with --log.\n"
         "The lines procedures print go to standard output, or to FILE with --print.\n"
         "A program larger than --max-program-size (256M unless given; K, M and G\n"
         "suffixes count in 1024s) is not run. The macro variables of a run take at\n"
         "most --max-macro-size (64M unless given; each variable counts its name,\n"
         "its value and 64 bytes).\n"
         "Output files go where the statements say, relative to the working directory.\n"
         "\n"
         "Exit status: 0 when every statement ran, 1 when a statement failed, 2 when\n"
         "the command line is wrong or the program file cannot be read.\n"
         "\n"
         "The statements, the destinations and their options are listed in\n"
         "docs/statements.md of the source tree.\n";
}

std::string version() { return std::string("yol ") + YOL_VERSION; }
std::string unknown_argument(std::string_view a) { return "The option " + quoted(a) + " is not known."; }
// Adds the dashes itself, so `option` comes without them. unknown_argument() and
// bad_size_setting() add none and show what they are given.
std::string needs_file(std::string_view option) { return "The option --" + std::string(option) + " needs a file name."; }
std::string no_program() { return "No program file was given."; }
std::string many_programs() { return "Only one program file can be given."; }

// `option` is the plain word for the file and is used twice: log gives "The log file ... is the
// program file; the log needs a file of its own."
std::string file_is_program(std::string_view option, std::string_view path) {
  const std::string o(option);
  return "The " + o + " file " + quoted(path, kPathLimit) + " is the program file; the " + o +
         " needs a file of its own.";
}

std::string print_is_log(std::string_view path) {
  return "The print file " + quoted(path, kPathLimit) + " is the log file; the print needs a file of its own.";
}

// The period is added here, so `reason` must come without one; the same holds for
// program_not_read().
std::string file_not_opened(std::string_view option, std::string_view path, std::string_view reason) {
  return "The " + std::string(option) + " file " + quoted(path, kPathLimit) + " cannot be opened: " +
         std::string(reason) + ".";
}

std::string program_not_read(std::string_view path, std::string_view reason) {
  return "The program file " + quoted(path, kPathLimit) + " cannot be read: " + std::string(reason) + ".";
}

// The limit is shown in plain bytes, whatever suffix it was given with: 256M reads 268435456.
std::string program_too_large(std::string_view path, uint64_t limit) {
  return "The program file " + quoted(path, kPathLimit) + " is larger than " + std::to_string(limit) +
         " bytes (--max-program-size); it was not run.";
}

std::string bad_size_setting(std::string_view option, std::string_view value) {
  return "The option " + std::string(option) + " needs a size in bytes (K, M or G may follow), not " + quoted(value) +
         ".";
}

std::string run_clean(std::string_view file) { return std::string(file) + " ran without errors."; }

// Only exactly 1 takes the singular. A count of 0 still makes sense with closing_failed: "0
// statements failed; closing the run's output at its end failed."
std::string run_failed(std::string_view file, int32_t failed, bool closing_failed) {
  return std::string(file) + " ran; " + std::to_string(failed) + (failed == 1 ? " statement" : " statements") +
         " failed" + (closing_failed ? "; closing the run's output at its end failed." : ".");
}

std::string located(std::string_view file, int64_t line, std::string_view text) {
  return std::string(file) + " line " + std::to_string(line) + ": " + std::string(text);
}

std::string output_statement_refused() {
  return "The YOL statement was not carried out: the output system refused its request.";
}

// PROC TEMPLATE gives this too, when the root class is not found or the session does not start.
std::string output_system_not_started() {
  return "The YOL statement cannot run: the session's output system could not be started.";
}

std::string unknown_statement(std::string_view w) { return "Statement " + quoted(w) + " is not known."; }
std::string unknown_procedure(std::string_view n) { return "Procedure " + quoted(n) + " is not known."; }
std::string proc_without_name() { return "The PROC statement names no procedure."; }

std::string unresolved_reference(std::string_view name) {
  return "Apparent symbolic reference " + cut(name) + " not resolved.";
}

// The string runs to the end of the program: nothing after it is read.
std::string unclosed_string() { return "A quoted string is not closed; the rest of the program is not run."; }
std::string unclosed_comment() { return "A comment is not closed."; }
std::string comment_open_at_end() { return "A comment is not closed at the end of the program."; }
std::string statement_open_at_end() {
  return "The last statement has no \";\" at the end of the program; it was not run.";
}
// One wording for two cases: StatementReader measures the statement as written, but a short one
// can still pass the limit once its references are substituted.
std::string statement_too_long(size_t limit) {
  return "The statement is longer than " + std::to_string(limit) +
         " characters, as written or with its macro references substituted; it was not run.";
}
// A macro bound stops the run: the statements after it would meet it again.
std::string expansion_too_large(size_t limit) {
  return "The macro references of the statement substitute more than " + std::to_string(limit) +
         " characters; it and the rest of the program are not run.";
}

std::string let_needs_name() { return "The %LET statement needs a macro variable name."; }
std::string let_needs_equals(std::string_view n) {
  return "The %LET statement needs \"=\" after the name " + cut(n) + ".";
}
// The length follows macro::kMaxNameLength, but the rule on letters and digits is spelled out and
// must be kept in step with the check by hand.
std::string bad_macro_name(std::string_view n) {
  return quoted(n) + " is not a valid macro variable name (a letter or _ first, then letters, digits or _, at most " +
         std::to_string(macro::kMaxNameLength) + " characters).";
}
// The limit is an argument because --max-macro-size sets it for each run; the length of a single
// value, below, is a fixed constant.
std::string macro_table_full(std::string_view n, size_t limit) {
  return "The macro variable " + cut(n) + " is not set: the macro variables would take more than " +
         std::to_string(limit) + " bytes (--max-macro-size); the rest of the program is not run.";
}

std::string macro_value_too_long(std::string_view n) {
  return "The value of " + cut(n) + " is longer than " + std::to_string(macro::kMaxValueLength) +
         " characters.";
}

// Covers both ends, TITLE0 as well as a number past titles::kLines. A number too large for int32_t
// is held at the maximum by the statement table, so it does not wrap round into the range.
std::string title_line_out_of_range(std::string_view w) {
  return "Statement " + quoted(w) + " names a line outside 1 to " + std::to_string(titles::kLines) + ".";
}
std::string title_needs_quotes(std::string_view w, std::string_view found) {
  return "The " + cut(w) + " statement takes quoted text; " + quoted(found) + " is not quoted.";
}
std::string title_too_long(std::string_view w) {
  return "The " + std::string(w) + " text is longer than " + std::to_string(titles::kMaxLength) + " characters.";
}

std::string option_expected_name(std::string_view found) {
  return "The OPTIONS statement expects an option name, not " + quoted(found) + ".";
}
// This and the next two serve more than one statement: `w` is the statement's word, so the message
// names the one that was written.
std::string assignment_needs_name(std::string_view w) { return "The " + cut(w) + " statement needs a name."; }
std::string assignment_needs_path(std::string_view w, std::string_view n) {
  return "The " + cut(w) + " statement for " + quoted(n) + " needs a quoted path, or CLEAR.";
}
std::string assignment_extra(std::string_view w, std::string_view found) {
  return "The " + cut(w) + " statement does not take " + quoted(found) + ".";
}
std::string library_bad_access() { return "ACCESS= takes only READONLY."; }
std::string library_no_directory(std::string_view n, std::string_view d) {
  return "Library " + quoted(n) + " cannot be assigned: " + quoted(d, kPathLimit) + " is not a directory.";
}
std::string library_not_assignable(std::string_view n) {
  return quoted(n) + " cannot be assigned: it is no library name, or one the system keeps for itself.";
}
std::string library_assigned(std::string_view n, std::string_view d) {
  return "Library " + std::string(n) + " refers to " + quoted(d, kPathLimit) + ".";
}
// Turns the status of a failed assignment into a reason within the sentence. The codes listed get
// wording that fits a library statement; the others use the host's own message.
std::string engine_not_assignable(std::string_view n, std::string_view e, std::string_view p, Status s) {
  std::string why;
  // The case labels are unsigned with the top bit set; as int32_t such codes would be negative, so
  // the status is cast before it is compared.
  switch (static_cast<uint32_t>(s)) {
    case 0x80403814u: why = "the physical name is not \\library.member\\path of an assigned library"; break;
    case 0x80403808u: why = "it names no directory of a document"; break;
    case 0x80403819u: why = "the store it names is no document"; break;
    case 0x80403830u: why = "the engine " + std::string(e) + " cannot be loaded"; break;
    default:
      why = host_status_message(s);
      // The sentence below ends with its own period, so one at the end of the host's message is
      // dropped. The empty check must come first, as back() on an empty string is undefined.
      if (!why.empty() && why.back() == '.') why.pop_back();
  }
  return "Library " + quoted(n) + " cannot be assigned with the engine " + std::string(e) + " to " +
         quoted(p, kPathLimit) + ": " + why + ".";
}
// The sentence names the libraries in the reverse of the argument order: n = B and o = A give
// "Libraries A and B both refer to the same directory."
std::string engine_shared_directory(std::string_view n, std::string_view o) {
  return "Libraries " + std::string(o) + " and " + std::string(n) + " both refer to the same directory.";
}
// The length and the characters allowed are written out here, so they must change together with
// the check that leads to this message.
std::string fileref_bad_name(std::string_view n) {
  return quoted(n) + " is no fileref: use 1 to 8 letters, digits, _, #, $ or @.";
}
std::string fileref_not_assignable(std::string_view n) { return "Fileref " + quoted(n) + " cannot be assigned."; }
std::string fileref_bad_encoding(std::string_view n) {
  return "ENCODING= needs the name of a known encoding; " + quoted(n) + " is not one.";
}
std::string option_unknown(std::string_view n) { return "Option " + quoted(n) + " is not known."; }
std::string option_needs_value(std::string_view n) { return "Option " + quoted(n) + " needs a value."; }
std::string option_takes_no_value(std::string_view n) { return "Option " + quoted(n) + " takes no value."; }
// Both bounds are part of the range and come from the caller, so one wording serves options with
// different ranges: 1 and 10 give "from 1 to 10".
std::string option_bad_number(std::string_view n, int64_t min, int64_t max) {
  return "Option " + quoted(n) + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
         ".";
}
std::string option_too_long(std::string_view n, int64_t max) {
  return "The value of option " + quoted(n) + " is longer than " + std::to_string(max) + " characters.";
}
std::string option_unclosed_list(std::string_view n) {
  return "The value of option " + quoted(n) + " has no closing \")\".";
}
}  // namespace texts

namespace texts {
std::string yoltest_takes_no_options() { return "PROC YOLTEST takes no options."; }
std::string template_takes_no_options() { return "PROC TEMPLATE takes no options."; }
// Given only when the run was not stopped: after a stop, the ERROR that caused it has to stay the
// last word.
std::string yoltest_no_case() { return "PROC YOLTEST has no CASE statement: no test case was run."; }
std::string yoltest_unknown_statement(std::string_view w) {
  return "Statement " + quoted(w) + " is not known in PROC YOLTEST; only CASE is.";
}
// `w` is the token as it stands in the program, since what is refused here can be any kind of
// token other than a word.
std::string yoltest_bad_case_name(std::string_view w) {
  return "A test case name is letters, digits and \"_\": " + quoted(w) + " is not one.";
}
// The cast gives %X the unsigned value it expects, so a negative status prints as its eight hex
// digits: -1 gives FFFFFFFF. With the closing null that is 9 bytes, which fit in buf.
std::string yoltest_not_started(int32_t s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<uint32_t>(s));
  return "The self-test module could not be started (status " + std::string(buf) + ").";
}
}  // namespace texts
