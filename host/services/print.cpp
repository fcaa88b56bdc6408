/*
 * Sends print lines to their destination and keeps count of the lines on the current page. One
 * shared state holds the page count, the attached captures, the sink and the suppress switch.
 * xpline passes each line to the capture attached last, then, unless suppressed, to the sink or,
 * without one, to the print file. xppage only marks a page as due, and the next xpline starts it.
 */
#include "host/services/print.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/options.h"
#include "host/services/print_file.h"

namespace {
constexpr int32_t kDefaultLineSize = 64;
constexpr int32_t kPageCarriage = '1';

struct Capture {
  PrintCapture fn;
  void* arg;
  int32_t line_size;
  int64_t id;
};

struct PrintState {
  int32_t override_size = 0;
  int32_t suppress = 0;
  bool page_pending = false;
  int32_t lines_on_page = 0;
  // Ids start at 1 and are not reused, so a handle made from one is not null and a second xpyoldc
  // with it gives bad_item.
  int64_t next_id = 1;
  std::vector<Capture> captures;  // the last attached sees the lines
  PrintSink sink = nullptr;
  void* sink_arg = nullptr;
};

PrintState& state() {
  static PrintState s;
  return s;
}
}  // namespace

// The override comes first, then LINESIZE, then the default of 64 when the option cannot be read,
// is not a number or is not positive.
int32_t xpoutl() {
  if (state().override_size > 0) return state().override_size;
  std::string value;
  if (failed(xoptcgt("LINESIZE", &value))) return kDefaultLineSize;
  int32_t size = 0;
  auto r = std::from_chars(value.data(), value.data() + value.size(), size);
  return r.ec == std::errc() && size > 0 ? size : kDefaultLineSize;
}

void host_print_line_size_override(int32_t size) { state().override_size = size > 0 ? size : 0; }

Status xpyolac(PrintCapture capture, int32_t line_size, void* arg, void** handle) {
  if (!capture || !handle) return st::bad_item;
  PrintState& s = state();
  const int64_t id = s.next_id++;
  s.captures.push_back({capture, arg, line_size, id});
  *handle = reinterpret_cast<void*>(static_cast<intptr_t>(id));
  return 0;
}

Status xpyoldc(void* handle) {
  const auto id = static_cast<int64_t>(reinterpret_cast<intptr_t>(handle));
  auto& c = state().captures;
  const auto it = std::find_if(c.begin(), c.end(), [id](const Capture& k) { return k.id == id; });
  if (it == c.end()) return st::bad_item;
  c.erase(it);
  return 0;
}

Status xpopset(int32_t option, int32_t value) {
  if (option != printopt::suppress) return st::bad_item;
  state().suppress = value;
  return 0;
}

int32_t xpopget(int32_t option) { return option == printopt::suppress ? state().suppress : 0; }

int32_t host_print_lines_left() {
  constexpr int64_t kDefaultPageSize = 60;
  int64_t size = kDefaultPageSize;
  std::string value;
  if (!failed(xoptcgt("PAGESIZE", &value))) {
    auto r = std::from_chars(value.data(), value.data() + value.size(), size);
    // A value that is no number, too large or not positive falls back to 60 lines.
    if (r.ec != std::errc() || size <= 0) size = kDefaultPageSize;
  }
  const PrintState& s = state();
  if (s.page_pending) return static_cast<int32_t>(size);
  // The count can run past the page size, so it stops at 0: 58 lines of 60 leave 2, and 65 leave
  // 0.
  return static_cast<int32_t>(std::max<int64_t>(size - s.lines_on_page, 0));
}

Status xppage() {
  state().page_pending = true;
  return 0;
}

Status xpline(const char* text, int32_t length, int32_t carriage) {
  PrintState& s = state();
  if (!text || length < 0) length = 0;
  if (s.page_pending) carriage = kPageCarriage;
  s.page_pending = false;
  s.lines_on_page = carriage == kPageCarriage ? 1 : s.lines_on_page + 1;
  if (!s.captures.empty()) {
    // A copy, because the callback may attach or detach captures, which can move or remove the
    // element in the vector.
    const Capture c = s.captures.back();
    // Only the capture's view is cut to its line size; the sink or print file gets the full
    // length.
    const int32_t n = c.line_size > 0 ? std::min(length, c.line_size) : length;
    if (Status st = c.fn(c.arg, text ? text : "", n, carriage); failed(st)) xprrlog(0, st);
  }
  // Tested after the capture and the page count, so suppressed lines still reach both.
  if (s.suppress) return 0;
  const std::string_view line(text ? text : "", static_cast<size_t>(length));
  if (s.sink)
    s.sink(s.sink_arg, line, carriage);
  else
    host_print_file_line(line, carriage);
  return 0;
}

void host_print_sink(PrintSink sink, void* arg) {
  state().sink = sink;
  state().sink_arg = arg;
}
