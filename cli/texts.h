// Every text the yol command writes, in one place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

namespace texts {
// ---- The command line ----
std::string usage();
std::string usage_line();
std::string version();
std::string unknown_argument(std::string_view argument);
// The command's two output files: "log" (--log) and "print" (--print).
std::string needs_file(std::string_view option);
std::string no_program();
std::string many_programs();
std::string file_is_program(std::string_view option, std::string_view path);
std::string print_is_log(std::string_view path);
std::string file_not_opened(std::string_view option, std::string_view path, std::string_view reason);
std::string program_not_read(std::string_view path, std::string_view reason);
std::string program_too_large(std::string_view path, uint64_t limit);
std::string bad_size_setting(std::string_view option, std::string_view value);
std::string run_clean(std::string_view file);
// The summary of a run with errors; closing_failed when the closing of the
// destinations at the end of the run logged one.
std::string run_failed(std::string_view file, int32_t failed, bool closing_failed = false);

// ---- Statements ----
// "FILE line N: TEXT": where a statement's message comes from.
std::string located(std::string_view file, int64_t line, std::string_view text);
std::string unknown_statement(std::string_view word);
std::string output_system_not_started();
std::string output_statement_refused();
std::string unknown_procedure(std::string_view name);
std::string proc_without_name();
std::string unresolved_reference(std::string_view name);
std::string unclosed_string();
std::string unclosed_comment();
std::string comment_open_at_end();
std::string statement_open_at_end();
std::string statement_too_long(size_t limit);
std::string expansion_too_large(size_t limit);

std::string let_needs_name();
std::string let_needs_equals(std::string_view name);
std::string bad_macro_name(std::string_view name);
std::string macro_value_too_long(std::string_view name);
std::string macro_table_full(std::string_view name, size_t limit);

std::string title_line_out_of_range(std::string_view word);
std::string title_needs_quotes(std::string_view word, std::string_view found);
std::string title_too_long(std::string_view word);

std::string assignment_needs_name(std::string_view word);
std::string assignment_needs_path(std::string_view word, std::string_view name);
std::string assignment_extra(std::string_view word, std::string_view found);
std::string library_bad_access();
std::string library_no_directory(std::string_view name, std::string_view directory);
std::string library_not_assignable(std::string_view name);
std::string library_assigned(std::string_view name, std::string_view directory);
std::string engine_not_assignable(std::string_view name, std::string_view engine, std::string_view physical,
                                  Status status);
std::string engine_shared_directory(std::string_view name, std::string_view other);
std::string fileref_bad_name(std::string_view name);
std::string fileref_not_assignable(std::string_view name);
std::string fileref_bad_encoding(std::string_view name);

std::string option_expected_name(std::string_view found);
std::string option_unknown(std::string_view name);
std::string option_needs_value(std::string_view name);
std::string option_takes_no_value(std::string_view name);
std::string option_bad_number(std::string_view name, int64_t min, int64_t max);
std::string option_unclosed_list(std::string_view name);
std::string option_too_long(std::string_view name, int64_t max);

// A name or value as messages quote it: in double quotes, cut after
// kQuotedLimit characters with a mark that gives the full length.
constexpr size_t kQuotedLimit = 64;
constexpr size_t kPathLimit = 4096;  // file names are cut only past any real path
std::string quoted(std::string_view s, size_t limit = kQuotedLimit);
// The same without the quotes, for names that messages give bare.
std::string cut(std::string_view s);
}  // namespace texts

namespace texts {
// PROC YOLTEST.
std::string yoltest_takes_no_options();
std::string template_takes_no_options();
std::string yoltest_no_case();
std::string yoltest_unknown_statement(std::string_view word);
std::string yoltest_bad_case_name(std::string_view written);
std::string yoltest_not_started(int32_t status);
}  // namespace texts
