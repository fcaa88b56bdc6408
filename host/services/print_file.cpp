#include "host/services/print_file.h"

#include <chrono>
#include <cstdarg>
#include <vector>

#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/services/print_line.h"

namespace {
std::FILE* g_stream = nullptr;  // null: standard output
std::string* g_sink = nullptr;
}  // namespace

// A control byte would move the terminal's cursor or hide text: printed lines
// take the log's escapes.
void host_print_file_line(std::string_view text, int32_t carriage) {
  std::string line;
  if (carriage == '1') line.push_back('\f');
  line += host_log_escaped(text);
  line.push_back('\n');
  if (g_sink) {
    *g_sink += line;
    return;
  }
  std::FILE* out = g_stream ? g_stream : stdout;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void host_print_set_stream(std::FILE* stream) { g_stream = stream; }
void host_print_capture(std::string* sink) { g_sink = sink; }

namespace {
// One printf-formatted line; false when the format cannot be expanded.
bool expand(std::vector<char>* text, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  if (n < 0) {
    va_end(again);
    return false;
  }
  text->assign(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text->data(), text->size(), format, again);
  va_end(again);
  text->pop_back();
  return true;
}
}  // namespace

namespace {
// Expands the format into one print line; `follow_selection` sends it to the
// log while the print selection says so.
Status print_expanded(bool follow_selection, const char* format, va_list args) {
  std::vector<char> text;
  if (!expand(&text, format, args)) return st::bad_item;
  if (follow_selection && host_print_to_log()) {
    host_log_write(std::string_view(text.data(), text.size()));
    return 0;
  }
  return xpline(text.data(), size32(text.size()));
}
}  // namespace

Status xpsout(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const Status s = print_expanded(true, format, args);
  va_end(args);
  return s;
}

Status xpsprn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const Status s = print_expanded(false, format, args);
  va_end(args);
  return s;
}

Status xpoflsh(const char* line, int32_t length) {
  if (!line || length < 1) return st::bad_item;
  return xpline(line + 1, length - 1, line[0]);
}

void wttinfo(int64_t* block) {
  using namespace std::chrono;
  block[0] = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
