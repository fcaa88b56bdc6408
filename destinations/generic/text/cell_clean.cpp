#include "destinations/generic/include/text/cell_clean.h"

#include "destinations/generic/include/text/document.h"

namespace {
constexpr int32_t kAlwaysSplit = 0x20000;
constexpr std::string_view kEscapeMark = "(*ESC*)";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool sign_counts(std::string_view v, size_t p) {
  if (p == 0) return true;
  if (v[p - 1] == ' ') return v.find_first_not_of(' ') == p;
  if (p <= 3 || v[p - 1] == 'E') return true;
  for (size_t back = 2; back <= 4; ++back)
    if (p >= back && v[p - back] == ' ') return true;
  return false;
}
}  // namespace

bool genio_cell_negative(std::string_view v) {
  const size_t p = v.find('-');
  if (p == std::string_view::npos || !sign_counts(v, p)) return false;
  const size_t digit = v.find_first_not_of(' ', p + 1);
  return digit != std::string_view::npos && is_digit(v[digit]);
}

bool genio_cell_splits(const GenioDocData* d, std::string_view v, const CellSplitRule& r) {
  if (r.split_code >= kAlwaysSplit) return true;
  const int64_t factor = d->wrap_multiplier > 0 ? d->wrap_multiplier : 1;
  const bool too_long = r.width > 0 && (r.width + 3) * factor < static_cast<int64_t>(v.size());
  const auto split = static_cast<uint8_t>(r.split_code);
  for (size_t i = 0; i < v.size(); ++i) {
    const auto c = static_cast<uint8_t>(v[i]);
    if (c == 0 || c == split || c == 3 || c == r.escape) return true;
    if (c == '%' && r.percent) return true;
    if (c == '(' && v.size() - i > kEscapeMark.size() && v.substr(i, kEscapeMark.size()) == kEscapeMark) return true;
    if (c == ' ') {
      if (too_long || (r.blank_switch && d->map[c])) return true;
    } else if (d->map[c]) {
      return true;
    }
  }
  return false;
}
