/*
 * Formats a message into one buffer, then sends it to the host log a line at a time, split at
 * newlines.
 */
#include "selftest/say.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/core/log.h"

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // Measuring uses up args, so the second pass, which writes the text, needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0u, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    host_log_write(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void say_status(Status status) { xprrlog(0, status); }
