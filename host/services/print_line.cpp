#include "host/services/print_line.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/services/print.h"

namespace {
struct LineState {
  OutputLine line{};
  bool to_log = false;
};

void blank_line(OutputLine& l) { std::memset(l.buffer + 1, ' ', sizeof l.buffer - 1); }

LineState& state() {
  static LineState s = [] {
    LineState fresh;
    fresh.line.margin = 1;
    fresh.line.line_class = 'd';
    fresh.line.buffer[0] = ' ';
    blank_line(fresh.line);
    return fresh;
  }();
  return s;
}

// The page figures and options as they stand now.
void refresh(OutputLine& l) {
  l.single_line = state().to_log;
  // The log has no pages and no line size of its own: its lines take the widest line.
  l.line_size = l.single_line ? kOutputLineMax : std::clamp(xpoutl(), 1, kOutputLineMax);
  l.lines_left = l.single_line ? 1 : host_print_lines_left();
  l.centre = host_option_on("CENTER");
  if (l.margin < 1) l.margin = 1;
}

// Copies what fits of `count` bytes (from `text`, or `c` repeated) at the column.
Status put(const char* text, char c, int32_t count) {
  OutputLine& l = state().line;
  refresh(l);
  if (count <= 0) return 0;
  const int32_t from = std::max(l.column, 0);
  const int32_t room = std::max(l.line_size - from, 0);
  const int32_t n = std::min(count, room);
  char* at = l.buffer + 1 + from;
  if (text)
    std::memcpy(at, text, static_cast<size_t>(n));
  else
    std::memset(at, c, static_cast<size_t>(n));
  // The line is blank between texts: it is filled with blanks when it ends.
  l.column = from + count;
  l.pending = true;
  return 0;
}

Status write_out(std::string_view text) {
  if (state().to_log) {
    host_log_write(text);
    return 0;
  }
  return xpline(text.data(), size32(text.size()), ' ');
}
}  // namespace

OutputLine* xpoutl(int32_t) {
  OutputLine& l = state().line;
  refresh(l);
  return &l;
}

Status xpfmtc(const char* text, int32_t length) {
  if (!text || length < 0) return st::bad_item;
  return put(text, 0, length);
}

Status xpfmtcr(char c, int32_t count) { return put(nullptr, c, count); }

Status xpoflsh(int32_t) {
  OutputLine& l = state().line;
  refresh(l);
  Status s = 0;
  if (l.pending) {
    std::string text(static_cast<size_t>(std::min(l.margin - 1, l.line_size)), ' ');
    const int32_t room = std::max(l.line_size - size32(text.size()), 0);
    text.append(l.buffer + 1, static_cast<size_t>(std::min(room, l.line_size)));
    text.erase(text.find_last_not_of(' ') + 1);
    s = write_out(text);
  }
  blank_line(l);
  l.column = 0;
  l.pending = false;
  refresh(l);
  return s;
}

Status xpskip(int32_t count) {
  Status s = xpoflsh(0);
  for (int32_t i = 0; i < count && !failed(s); ++i) s = write_out({});
  refresh(state().line);
  return s;
}

void xpselec(int32_t, int32_t how) {
  // The pending line belongs to where it was begun.
  if (state().line.pending) xpoflsh(0);
  state().to_log = how == 1 || how == -1;
}

bool host_print_to_log() { return state().to_log; }
