// Trace lines of the main module (yoltrce): "YOL: " with the task, the
// object's class and the method's name.
#include "yol/core/tracing.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "host/core/anchor.h"
#include "host/core/log.h"
#include "hostcm/strings.h"

namespace {
const Task* current_task() {
  GlobalAnchor* a = host_anchor();
  return a->preferred_task ? a->preferred_task : host_current_task();
}

// Names the given task, preceded by the current one and an arrow when the two differ: TASK(a->b)
// for task b while a is current.
std::string task_piece(const Task* task) {
  std::string out = "TASK(";
  const Task* cur = current_task();
  if (task != cur) {
    out += wtinfo(cur);
    out += "->";
  }
  out += wtinfo(task);
  out += ") ";
  return out;
}

std::string method_piece(int32_t selector) {
  char number[8];
  wzclchr(selector, number, 8);
  int32_t length = 0, position = 0;
  // Only the length reported here is appended, so the rest of the 8-byte field stays out of the
  // line.
  wzstjls(number, 8, 'l', &length, &position);
  std::string out = "OM_";
  out += wobsels(selector);
  out += "(";
  out.append(number, static_cast<size_t>(length));
  out += ") ";
  return out;
}
}  // namespace

void yoltrce(const ClassLayout* cls, const Task* task, int32_t selector, const char* format, ...) {
  LogLine* line = xplogl(0);
  std::string prefix = "YOL: ";
  if (task) prefix += task_piece(task);
  if (cls) prefix += "OBJ(" + std::string(cls->name.c_str()) + ") ";
  if (selector != 0) prefix += method_piece(selector);
  xpselec(0, -1);
  if (format) prefix += ": ";
  // The prefix starts at the second byte of the buffer, so at most the buffer's size less one is
  // copied; a longer prefix is cut.
  size_t n = std::min(prefix.size(), sizeof line->buffer - 1);
  std::memcpy(line->buffer + 1, prefix.data(), n);
  // Set before the text is formatted, so that the line already counts the prefix.
  line->length = static_cast<int32_t>(n);
  if (format) {
    va_list args;
    va_start(args, format);
    vxpsf(format, wzstlen(format), args);
    va_end(args);
  }
  xplflsh(0);
  xpselec(0, 0);
}
