/*
 * Turns each printed line into one escaped string ending in a newline and sends it to the capture
 * string if one is set, otherwise to the chosen stream or stdout. Formatted lines and
 * carriage-control lines share one writer. A new page is only a pending flag, which the next line
 * consumes.
 */
#include "host/print_file.h"

#include <chrono>
#include <cstdarg>
#include <vector>

#include "host/log.h"

namespace {
std::FILE* g_stream = nullptr;  // null: standard output
std::string* g_sink = nullptr;
bool g_page_pending = false;

// A control byte would move the terminal's cursor or hide text: printed lines
// take the log's escapes.
void write_line(std::string_view text) {
  std::string line;
  if (g_page_pending) line.push_back('\f');
  g_page_pending = false;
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
}  // namespace

void host_print_set_stream(std::FILE* stream) { g_stream = stream; }
void host_print_capture(std::string* sink) {
  g_sink = sink;
  // A page still pending would put a form feed before the first line of the new capture.
  g_page_pending = false;
}

Status xpsout(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // This pass only measures; it uses up args, so the writing pass needs the copy.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return st::bad_item;
  }
  std::vector<char> text(static_cast<size_t>(n) + 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  write_line(std::string_view(text.data(), static_cast<size_t>(n)));
  return 0;
}

Status xpoflsh(const char* line, int32_t length) {
  if (!line || length < 1) return st::bad_item;
  if (line[0] == '1') g_page_pending = true;
  write_line(std::string_view(line + 1, static_cast<size_t>(length - 1)));
  return 0;
}

void xppage() { g_page_pending = true; }

void wttinfo(int64_t* block) {
  using namespace std::chrono;
  block[0] = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
