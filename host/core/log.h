// The log: NOTE:/WARNING:/ERROR: lines, the line record that trace routines
// format onto, the error log of statuses, and message substitutions.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"

enum class Severity { note, warning, error };

// Where log lines go: a stream (standard error by default) or, for tests, a string.
void host_log_set_stream(std::FILE* stream);
void host_log_capture(std::string* sink);
// Writes one line as it stands, but for control bytes and NULs, which a
// program may hold and which must not reach a terminal or hide text: each is
// written as \xHH. Line ends and tabs stay.
void host_log_write(std::string_view line);
std::string host_log_escaped(std::string_view text);
// Writes "NOTE: ", "WARNING: " or "ERROR: " and the text.
void host_log(Severity severity, std::string_view text);
inline void host_log_note(std::string_view t) { host_log(Severity::note, t); }
inline void host_log_warning(std::string_view t) { host_log(Severity::warning, t); }
inline void host_log_error(std::string_view t) { host_log(Severity::error, t); }
// Number of ERROR lines written since the last reset.
int32_t host_log_error_count();
void host_log_reset_counts();
// The line of the program's statement at hand (0: none), for messages about
// what the statement asked that are found later, away from its words.
void host_set_statement_line(int64_t line);
int64_t host_statement_line();

// The current log line: its text starts at the second byte of the buffer.
struct LogLine {
  char buffer[4097];
  int32_t length;
};
LogLine* xplogl(int32_t which);
// Where the print services (xpsout, the output line of host/services/print_line.h)
// write: `how` 0 the procedure output (as at the start), 1 or -1 the log, 2
// the procedure output.
void xpselec(int32_t which, int32_t how);
// Formats onto the current log line (printf directives, plus %b for a counted
// text given as length then pointer).
Status xpsf(const char* format, int32_t length, ...);
Status vxpsf(const char* format, int32_t length, va_list args);
// Writes the current line out and clears it.
Status xplflsh(int32_t which);
Status xpopset(int32_t which, int32_t option, int32_t value);

// Substitutions for the next message or error (%1, %2 ... in its text).
void wrmksub(std::initializer_list<std::string> substitutions);
// Replaces %1 ... %9 in a text by the substitutions (absent ones by nothing).
std::string host_apply_substitutions(std::string_view text, const std::vector<std::string>& substitutions);
// Logs the text of a status with the pending substitutions: an ERROR for a
// failure, a NOTE for a positive status.
Status xprrlog(int32_t kind, Status status);
// The text of a status (with the pending substitutions applied, which are kept).
std::string host_status_text(Status status);
// Writes one formatted line (printf directives). A leading "%z" or "%1z" makes
// it an ERROR line, "%2z" a WARNING, "%3z" a NOTE and "%4z" an ERROR (fatal);
// without such a prefix the line is written as it stands.
Status xpslog(const char* format, ...);
// Debug diagnostics, written only when the debug log is on.
void xebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void host_debug_log(bool on);
