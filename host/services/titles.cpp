/*
 * Keeps the TITLE and FOOTNOTE lines in two process-wide arrays and a second pair of arrays for
 * graphics. The setters go through host_title_set, which checks and escapes the text before it
 * touches the store; the getters read through host_title. The graphics pair changes only when
 * ggtfupd copies one kind across, so setting or resetting lines leaves it as it was until the next
 * call.
 */
#include "host/services/titles.h"

#include "host/core/log.h"
#include "host/core/narrowing.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
using Lines = std::array<std::string, titles::kLines>;

// Function-local statics are built on first use, so even a caller running during static
// initialization gets constructed arrays.
Lines& lines(TitleKind kind) {
  static Lines title_lines;
  static Lines footnote_lines;
  return kind == TitleKind::title ? title_lines : footnote_lines;
}

bool in_range(int32_t line) { return line >= 1 && line <= titles::kLines; }

Status get_line(TitleKind kind, int32_t line, char* buffer, int32_t capacity, int32_t* length) {
  // Set before the range check, so a bad line reports length 0 rather than leaving the caller's
  // old value.
  if (length) *length = 0;
  if (!in_range(line)) return titles::bad_line;
  const std::string& text = host_title(kind, line);
  // A negative capacity must become 0 before the cast, or it would turn into a huge size. With a
  // 20-byte text and capacity 8, 8 bytes are copied and the length reported is 20.
  size_t n = std::min(text.size(), static_cast<size_t>(std::max(capacity, 0)));
  if (buffer && n > 0) std::memcpy(buffer, text.data(), n);
  if (length) *length = size32(text.size());
  return 0;
}

// Null text or a length of 0 or less becomes an empty view, which the setter takes as clearing the
// line.
std::string_view counted(const char* text, int32_t length) {
  return text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}
}  // namespace

Status host_title_set(TitleKind kind, int32_t line, std::string_view text) {
  if (!in_range(line)) return titles::bad_line;
  if (text.size() > titles::kMaxLength) return titles::too_long;
  // Control bytes would go raw into every page's heading: they are kept as
  // the log writes them, and the escaped text must still fit.
  std::string shown = host_log_escaped(text);
  if (shown.size() > titles::kMaxLength) return titles::too_long;
  Lines& set = lines(kind);
  set[static_cast<size_t>(line - 1)] = std::move(shown);
  for (size_t i = static_cast<size_t>(line); i < set.size(); ++i) set[i].clear();
  return 0;
}

// The reference is to the stored line itself, so a later set or reset changes the text it shows.
const std::string& host_title(TitleKind kind, int32_t line) {
  static const std::string none;
  return in_range(line) ? lines(kind)[static_cast<size_t>(line - 1)] : none;
}

int32_t host_title_count(TitleKind kind) {
  const Lines& set = lines(kind);
  for (int32_t n = titles::kLines; n > 0; --n)
    if (!set[static_cast<size_t>(n - 1)].empty()) return n;
  return 0;
}

void host_titles_reset() {
  for (auto& l : lines(TitleKind::title)) l.clear();
  for (auto& l : lines(TitleKind::footnote)) l.clear();
}

Status xtitinf(int32_t* titles, int32_t* footnotes) {
  if (titles) *titles = host_title_count(TitleKind::title);
  if (footnotes) *footnotes = host_title_count(TitleKind::footnote);
  return 0;
}

Status xtittgt(int32_t line, char* buffer, int32_t capacity, int32_t* length) {
  return get_line(TitleKind::title, line, buffer, capacity, length);
}

Status xtitfgt(int32_t line, char* buffer, int32_t capacity, int32_t* length) {
  return get_line(TitleKind::footnote, line, buffer, capacity, length);
}

Status xtittst(int32_t line, const char* text, int32_t length) {
  return host_title_set(TitleKind::title, line, counted(text, length));
}

Status xtitfst(int32_t line, const char* text, int32_t length) {
  return host_title_set(TitleKind::footnote, line, counted(text, length));
}

namespace {
Lines& graphics_lines(TitleKind kind) {
  static Lines title_lines;
  static Lines footnote_lines;
  return kind == TitleKind::title ? title_lines : footnote_lines;
}
}  // namespace

Status ggtfupd(char kind) {
  if (kind != 'T' && kind != 'F') return titles::bad_line;
  const TitleKind k = kind == 'T' ? TitleKind::title : TitleKind::footnote;
  // Copies all the lines of the kind, empty ones included, so lines cleared in the store disappear
  // from the graphics copy too.
  graphics_lines(k) = lines(k);
  return 0;
}

const std::string& host_graphics_title(TitleKind kind, int32_t line) {
  static const std::string none;
  return in_range(line) ? graphics_lines(kind)[static_cast<size_t>(line - 1)] : none;
}
