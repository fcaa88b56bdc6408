/*
 * Turns messages, statuses and formatted trace text into log lines, with all settings and pending
 * text in one process-wide state. Trace text gathers in a line record through vxpsf until xplflsh
 * writes it, while the other routines write a whole line at once. Both ways end in host_log_write,
 * which escapes the text and picks the destination. Substitutions set by wrmksub wait in the state
 * until xprrlog has logged a status with them.
 */
#include "host/core/log.h"

#include <cstring>
#include <vector>

#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/statement_place.h"

namespace {
// The stream and the capture string belong to the caller and must outlive their use here.
struct LogState {
  std::FILE* stream = stderr;
  std::string* capture = nullptr;
  int32_t errors = 0;
  bool debug = false;
  int64_t statement_line = 0;
  std::string statement_file;
  LogLine line{};
  std::vector<std::string> subs;
};

LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

std::string host_apply_substitutions(std::string_view text, const std::vector<std::string>& subs) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      // "%2" takes subs[1]. Just one digit is read, so "%12" is the first substitution followed by
      // "2". Inserted text is not scanned again, so a "%1" inside a substitution stays as it is.
      size_t n = static_cast<size_t>(text[i + 1] - '1');
      if (n < subs.size()) out += subs[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void host_log_set_stream(std::FILE* stream) { state().stream = stream ? stream : stderr; }
void host_log_capture(std::string* sink) { state().capture = sink; }

std::string host_log_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // An escape byte 0x1B comes out as the four characters \x1B. Bytes from 0x80 up pass
    // unchanged.
    bool control = (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F;
    if (!control) {
      out.push_back(c);
      continue;
    }
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  }
  return out;
}

void host_log_write(std::string_view raw) {
  LogState& s = state();
  const std::string line = host_log_escaped(raw);
  // A capture string takes precedence over the stream, which then gets nothing.
  if (s.capture) {
    s.capture->append(line);
    s.capture->push_back('\n');
    return;
  }
  std::fwrite(line.data(), 1, line.size(), s.stream);
  std::fputc('\n', s.stream);
  std::fflush(s.stream);
}

void host_log(Severity severity, std::string_view text) {
  const char* prefix = severity == Severity::note ? "NOTE: " : severity == Severity::warning ? "WARNING: " : "ERROR: ";
  // Errors are counted here, so a line handed straight to host_log_write does not count, whatever
  // its text says.
  if (severity == Severity::error) ++state().errors;
  std::string line(prefix);
  line.append(text);
  host_log_write(line);
}

int32_t host_log_error_count() { return state().errors; }
void host_log_reset_counts() { state().errors = 0; }
void host_set_statement_line(int64_t line) { state().statement_line = line; }
int64_t host_statement_line() { return state().statement_line; }
void host_set_statement_file(std::string_view file) { state().statement_file = file; }

std::string host_statement_located(std::string_view text) {
  const LogState& s = state();
  // Without both a line number and a file name the text goes back unchanged.
  if (s.statement_line <= 0 || s.statement_file.empty()) return std::string(text);
  return s.statement_file + " line " + std::to_string(s.statement_line) + ": " + std::string(text);
}

LogLine* xplogl(int32_t) { return &state().line; }
Status xpopset(int32_t, int32_t, int32_t) { return 0; }

// Expands the format into a string of its own first, then appends what fits to the current line.
// Successive calls therefore build up one line until xplflsh empties it.
Status vxpsf(const char* format, int32_t length, va_list args) {
  LogLine& l = state().line;
  // A negative length means that the format ends at its NUL.
  std::string fmt = length < 0 ? std::string(format) : std::string(format, static_cast<size_t>(length));
  // %b: a counted text, given as an int32 length and a pointer.
  std::string expanded;
  va_list work;
  // Arguments are taken from a copy, which leaves the caller's list where it was. Each branch
  // below must take exactly the arguments its directive stands for, or the later ones are misread.
  va_copy(work, args);
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      expanded += fmt[i];
      continue;
    }
    // Steps over flags, width, precision and size letters to the conversion letter: for "%-5ld" j
    // stops at 'd' and spec is the whole directive.
    size_t j = i + 1;
    while (j < fmt.size() && std::strchr("-+ #0123456789.*lhzj", fmt[j])) ++j;
    // The format ended inside a directive; the unfinished piece is dropped.
    if (j >= fmt.size()) break;
    std::string spec = fmt.substr(i, j - i + 1);
    char conv = fmt[j];
    char buf[512];
    buf[0] = 0;
    if (conv == '%') {
      expanded += '%';
    } else if (conv == 'b') {
      // Both arguments are taken even when the text is null or empty, to keep the following
      // directives in step.
      int32_t n = va_arg(work, int32_t);
      const char* p = va_arg(work, const char*);
      if (p && n > 0) expanded.append(p, static_cast<size_t>(n));
    } else if (conv == 's') {
      if (spec.find('*') != std::string::npos) {
        // The starred width comes before the pointer in the argument list, so it is read first.
        int w = va_arg(work, int);
        const char* p = va_arg(work, const char*);
        std::snprintf(buf, sizeof buf, spec.c_str(), w, p ? p : "");
      } else {
        const char* p = va_arg(work, const char*);
        // Appended directly, so the size of buf does not limit a plain string. buf is still empty,
        // and the shared append below adds nothing.
        expanded += p ? p : "";
      }
      expanded += buf;
    } else if (std::strchr("diuxXc", conv)) {
      if (spec.find("ll") != std::string::npos || spec.find('l') != std::string::npos || spec.find('j') != std::string::npos)
        std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(work, long long));
      else
        std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(work, int));
      expanded += buf;
    } else if (std::strchr("fgeEG", conv)) {
      std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(work, double));
      expanded += buf;
    } else if (conv == 'p') {
      std::snprintf(buf, sizeof buf, "%p", va_arg(work, void*));
      expanded += buf;
    } else {
      // An unknown conversion is copied as text and takes no argument.
      expanded += spec;
    }
    i = j;
  }
  va_end(work);
  // The first byte of the buffer is not text, which leaves 4096 for it: with 4090 already used, 6
  // more bytes fit and the rest is dropped.
  int32_t room = static_cast<int32_t>(sizeof l.buffer) - 1 - l.length;
  int32_t n = std::min<int32_t>(room, size32(expanded.size()));
  if (n > 0) std::memcpy(l.buffer + 1 + l.length, expanded.data(), static_cast<size_t>(n));
  l.length += n > 0 ? n : 0;
  return 0;
}

Status xpsf(const char* format, int32_t length, ...) {
  va_list args;
  va_start(args, length);
  Status s = vxpsf(format, length, args);
  va_end(args);
  return s;
}

Status xplflsh(int32_t) {
  LogLine& l = state().line;
  host_log_write(std::string_view(l.buffer + 1, static_cast<size_t>(l.length)));
  // Only the length is reset; the old bytes stay in the buffer until overwritten.
  l.length = 0;
  return 0;
}

void wrmksub(std::initializer_list<std::string> substitutions) { state().subs.assign(substitutions); }

std::string host_status_text(Status status) {
  return host_apply_substitutions(host_status_message(status), state().subs);
}

Status xprrlog(int32_t, Status status) {
  // A positive status is a note, not an error: it must not fail the step.
  if (failed(status)) host_log_error(host_status_text(status));
  else host_log_note(host_status_text(status));
  // Cleared after use so that the next status does not pick up this one's substitutions.
  state().subs.clear();
  return 0;
}

namespace {
// The severity a "%z" prefix names, and how many bytes the prefix takes.
size_t severity_prefix(const char* format, Severity* severity) {
  // Each test reads one byte further only after the byte before it proved not to be the NUL. For
  // "%2z" the digit makes length 3, format[2] is 'z', and the answer is a warning with 3 bytes to
  // skip; for "%d" it is 0.
  if (format[0] != '%') return 0;
  char digit = format[1];
  size_t length = 2;
  if (digit >= '1' && digit <= '4') ++length;
  if (format[length - 1] != 'z') return 0;
  *severity = digit == '2' ? Severity::warning : digit == '3' ? Severity::note : Severity::error;
  return length;
}
}  // namespace

Status xpslog(const char* format, ...) {
  if (!format) return 0;
  Severity severity = Severity::note;
  const size_t skip = severity_prefix(format, &severity);
  char buf[2048];
  va_list args;
  va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // Text past 2047 bytes is cut off.
  std::vsnprintf(buf, sizeof buf, format + skip, args);
#pragma GCC diagnostic pop
  va_end(args);
  if (skip) host_log(severity, buf);
  else host_log_write(buf);
  return 0;
}

void host_debug_log(bool on) { state().debug = on; }

void xebug(const char* format, ...) {
  // Returns before formatting, so a call costs little while debugging is off.
  if (!state().debug) return;
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  host_log_write(std::string("DEBUG: ") + buf);
}
