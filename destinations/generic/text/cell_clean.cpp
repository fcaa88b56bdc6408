#include "destinations/generic/include/text/cell_clean.h"

#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/include/text/clean_rules.h"
#include "destinations/generic/include/text/document.h"
#include "host/classes/methods.h"

namespace {
constexpr int32_t kAlwaysSplit = 0x20000;
constexpr int32_t kNoSplitCode = -1;  // split_string's mode for no split
constexpr std::string_view kEscapeMark = "(*ESC*)";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A text item hands over at most 0xFFFE counted bytes; a longer text goes
// as one ending in a zero byte (the receivers measure it up to there), so it
// is handed over as a copy that ends in one.
class WholeText {
 public:
  explicit WholeText(std::string_view v) : view_(v) {
    if (v.size() >= 0xFFFF) {
      copy_.assign(v);
      view_ = copy_;
    }
  }
  AttributeItem item() const { return item_text(0, view_); }

 private:
  std::string_view view_;
  std::string copy_;
};

// What no byte of the value can make split: none is ruled for cleaning
// (marked, a blank, 0x03, '%', '(' or the escape byte), none is zero, none is
// the split character. Most values pass with one table load a byte.
bool plainly_kept(GenioDocData* d, std::string_view v, const CellSplitRule& r) {
  if (r.split_code >= 0x20000) return false;
  if (genio_unruled_run(genio_ruled(d, r.escape), v) != v.size()) return false;
  const auto split = static_cast<char>(r.split_code);
  return std::memchr(v.data(), 0, v.size()) == nullptr && (split == 0 || v.find(split) == std::string_view::npos);
}

std::string_view clean_buffer(const GenioDocData* d) {
  return d->clean.bytes ? std::string_view(d->clean.bytes, static_cast<size_t>(d->clean.fill)) : std::string_view();
}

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
    if (c == 0 || c == split || c == r.escape) return true;
    if ((c == 3 || (c == '%' && r.percent)) && !r.value_text) return true;
    if (c == '(' && v.size() - i > kEscapeMark.size() && v.substr(i, kEscapeMark.size()) == kEscapeMark) return true;
    if (c == ' ') {
      if (too_long || (r.blank_switch && d->map[c])) return true;
    } else if (d->map[c]) {
      return true;
    }
  }
  return false;
}

Status genio_cell_value(Object* doc, std::string_view v, const CellValueRule& rule, std::string_view* out) {
  GenioDocData* d = genio_doc(doc);
  *out = v;
  const WholeText text(v);
  if (v.find_first_not_of(' ') == std::string_view::npos) {
    AttributeItem call[] = {text.item(), item_i32(attr::width, rule.width), item_i32(attr::clear_first, 1),
                            item_i32(attr::print_directives, rule.percent ? 1 : 0), item_i32(attr::blank_mode, 1),
                            item_i32(attr::data_value_text, rule.value_text ? 1 : 0)};
    Status s = send(doc, sel::clean_string, std::span(call));
    if (!failed(s)) *out = clean_buffer(d);
    return s;
  }
  if (rule.raw) return 0;
  const CellSplitRule split{rule.split_code, rule.width, rule.percent, rule.blank_switch, genio_text_escape(genio_session_escape(d), rule.value_text), rule.value_text};
  if (plainly_kept(d, v, split) || !genio_cell_splits(d, v, split)) return 0;
  // A split code of 0 names no split character: the value is cleaned whole.
  const int32_t mode = rule.split_code == 0 ? kNoSplitCode : rule.split_code;
  AttributeItem call[] = {text.item(), item_i32(attr::word_mode, mode), item_i32(attr::width, rule.width),
                          item_i32(attr::blank_mode, rule.blank_switch ? 1 : 0),
                          item_i32(attr::print_directives, rule.percent ? 1 : 0),
                          item_i32(attr::data_value_text, rule.value_text ? 1 : 0)};
  Status s = send(doc, sel::split_string, std::span(call));
  if (!failed(s)) *out = clean_buffer(d);
  return s;
}
