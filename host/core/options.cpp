/*
 * Stores program options by name and answers them as text, number or flag. A constant table
 * describes each option; host_option_info finds its row, and the setters check against that row
 * before storing. The stored maps hold only what has been set, so a missing entry means that the
 * option still has its initial state. Lookups by number and by name share these maps but treat
 * unset options differently.
 */
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

namespace {
constexpr int64_t kNone = 0;
// The two numbers are the limits: least and greatest value for a number, greatest length in bytes
// for a text. The bool is a flag's initial state and the last string an initial text. An option
// with number 0 can be reached by name only.
constexpr OptionInfo kKnown[] = {
    {"DEBUG", option::debug, OptionKind::text, kNone, 4096, false},
    {"VALIDVARNAME", 0, OptionKind::text, kNone, 8, false},
    {"TEXTURELOC", 0, OptionKind::text, kNone, 4096, false},
    {"APPLETLOC", 0, OptionKind::text, kNone, 4096, false},
    {"LINESIZE", 0, OptionKind::number, 64, 256, false},
    {"PAGESIZE", 0, OptionKind::number, 15, 32767, false},
    {"FORMCHAR", 0, OptionKind::text, kNone, 64, false},
    {"CENTER", option::center, OptionKind::flag, kNone, kNone, true},
    {"DATE", 0, OptionKind::flag, kNone, kNone, true},
    {"NUMBER", 0, OptionKind::flag, kNone, kNone, true},
    {"GENERIC", option::generic, OptionKind::flag, kNone, kNone, false},
    {"SYSPRINT", option::sysprint, OptionKind::text, kNone, 2048, false},
    {"PRINTDEVICE", option::printdevice, OptionKind::text, kNone, 2048, false},
    {"PRINTERPATH", option::printer_path, OptionKind::text, kNone, 2048, false},
    {"RAWTEXT", 0, OptionKind::flag, kNone, kNone, false},
    {"BYLINE", option::byline_option, OptionKind::flag, kNone, kNone, true},
    {"LABEL", 0, OptionKind::flag, kNone, kNone, true},
    {"DEVICE", option::device, OptionKind::text, kNone, 8, false},
    {"TRANTAB", 0, OptionKind::text, kNone, 256, false},
    {"ORIENTATION", option::orientation, OptionKind::text, kNone, 16, false, "PORTRAIT"},
    {"HEADERLINES", option::header_lines, OptionKind::number, 0, 32767, false, "1"},
    {"HEADERSKIP", option::header_skip, OptionKind::number, 0, 32767, false, "1"},
    {"PAGENO", option::pageno, OptionKind::number, 1, 2147483647, false, "1"},
    {"PAPERSIZE", 0, OptionKind::text, kNone, 256, false, "LETTER"},
};

// Keyed by the table's own upper-case name, never by the spelling the caller used.
struct Values {
  std::map<std::string, std::string> texts;
  std::map<std::string, bool> flags;
};

Values& values() {
  static Values v;
  return v;
}

const OptionInfo* find_exact(std::string_view upper_name) {
  for (const auto& k : kKnown)
    if (upper_name == k.name) return &k;
  return nullptr;
}

// A whole number within the option's range, written back in its plain form.
bool whole_number(const OptionInfo& info, std::string_view text, std::string* out) {
  // Stores one spelling for each value: "+007" becomes "7". Empty text, trailing characters and
  // values too large for int64 are refused along with those out of range.
  int64_t n = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars does not accept a leading plus sign, so it is skipped here.
  if (begin != end && *begin == '+') ++begin;
  auto result = std::from_chars(begin, end, n);
  if (result.ec != std::errc() || result.ptr != end || n < info.min || n > info.max) return false;
  *out = std::to_string(n);
  return true;
}
}  // namespace

const OptionInfo* host_option_info(std::string_view name) {
  std::string n = upper_case(name);
  if (const OptionInfo* k = find_exact(n)) return k;
  // The full name is tried first. "NONUMBER" then finds NUMBER, a flag, while "NOLINESIZE" finds
  // nothing because LINESIZE is a number.
  if (n.size() > 2 && n.compare(0, 2, "NO") == 0) {
    const OptionInfo* k = find_exact(std::string_view(n).substr(2));
    if (k && k->kind == OptionKind::flag) return k;
  }
  return nullptr;
}

Status host_option_item(std::string_view name, std::optional<std::string_view> value) {
  const OptionInfo* info = host_option_info(name);
  if (!info) return option::unknown;
  if (info->kind == OptionKind::flag) {
    if (value) return option::takes_no_value;
    // The flag goes on when the name was given in full and off when it matched through its NO
    // prefix: "nocenter" becomes "NOCENTER", which differs from "CENTER", so false is stored.
    values().flags[info->name] = upper_case(name) == info->name;
    return 0;
  }
  if (!value) return option::needs_value;
  std::string stored(*value);
  // On success stored holds the plain form, which the numeric getters rely on when they parse it
  // back.
  if (info->kind == OptionKind::number && !whole_number(*info, *value, &stored)) return option::bad_value;
  if (info->kind == OptionKind::text && value->size() > static_cast<size_t>(info->max)) return option::too_long;
  values().texts[info->name] = std::move(stored);
  return 0;
}

Status host_option_set(std::string_view name, std::string_view value) {
  const OptionInfo* info = host_option_info(name);
  // For a flag an empty value counts as none, so it can be set by its name alone. For a text
  // option an empty value is a real value and is stored.
  bool as_flag = info && info->kind == OptionKind::flag && value.empty();
  return host_option_item(name, as_flag ? std::nullopt : std::optional<std::string_view>(value));
}

Status xoptbgt(std::string_view name, int32_t* value) {
  const OptionInfo* info = host_option_info(name);
  if (!info || info->kind != OptionKind::flag) return option::unknown;
  if (value) *value = host_option_on(name) ? 1 : 0;
  return 0;
}

bool host_option_on(std::string_view flag) {
  const OptionInfo* info = host_option_info(flag);
  if (!info || info->kind != OptionKind::flag) return false;
  auto it = values().flags.find(info->name);
  // A flag never set answers the initial state from the table.
  return it == values().flags.end() ? info->initially_on : it->second;
}

void host_options_reset() {
  // Emptying the maps is enough to bring back every initial state, since those live in the
  // constant table.
  values().texts.clear();
  values().flags.clear();
}

Status xoptcgt(std::string_view name, std::string* value) {
  const OptionInfo* info = host_option_info(name);
  if (!info) return option::unknown;
  if (info->kind == OptionKind::flag) {
    // A flag is answered as the word that would set it, "CENTER" or "NOCENTER".
    if (value) *value = std::string(host_option_on(info->name) ? "" : "NO") + info->name;
    return 0;
  }
  auto it = values().texts.find(info->name);
  // Initial texts are not consulted here: PAGENO answers unknown until it is set, although xyrngef
  // by name gives 1 for it.
  if (it == values().texts.end()) return option::unknown;
  if (value) *value = it->second;
  return 0;
}

Status xyrcgef(int32_t number, char* buffer, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  for (const auto& k : kKnown) {
    // Number 0 marks rows without a number and must not match, or a request for 0 would find the
    // first of them.
    if (k.number != number || number == 0) continue;
    auto it = values().texts.find(k.name);
    if (it == values().texts.end()) return option::unknown;
    // A longer text is cut to the capacity. No terminator is written, so the caller needs the
    // length, which is that of the copied part.
    int32_t n = std::min<int32_t>(capacity, size32(it->second.size()));
    if (buffer && n > 0) std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
    if (length) *length = n;
    return 0;
  }
  return option::unknown;
}

Status xyrcsef(int32_t number, const char* text, int32_t length) {
  for (const auto& k : kKnown) {
    if (k.number != number || number == 0) continue;
    if (k.kind != OptionKind::text) return option::bad_value;
    // Null text takes the setting away, while an empty text with length 0 stores an empty value.
    if (!text) {
      values().texts.erase(k.name);
      return 0;
    }
    if (length < 0) return option::bad_value;
    return host_option_item(k.name, std::string_view(text, static_cast<size_t>(length)));
  }
  return option::unknown;
}

Status xyrngef(int32_t number, int64_t* value) {
  for (const auto& k : kKnown) {
    if (k.number != number || number == 0) continue;
    if (k.kind == OptionKind::flag) {
      if (value) *value = host_option_on(k.name) ? 1 : 0;
      return 0;
    }
    auto it = values().texts.find(k.name);
    if (k.kind != OptionKind::number || it == values().texts.end()) return option::unknown;
    // stoll cannot fail here: number options are stored through host_option_item alone, which
    // accepts only whole numbers in range.
    if (value) *value = std::stoll(it->second);
    return 0;
  }
  return option::unknown;
}

namespace {
// Limit for copies by name. SYSPRINT may hold 2048 bytes, but one longer than 256 can be read only
// by its number or through xoptcgt.
constexpr int32_t kLongestCopy = 256;

// The stored text of a text or number option, or its initial value.
const std::string* stored_text(const OptionInfo& info) {
  // One string shared by all calls: the pointer returned for an unset option shows another text
  // after the next such call, so callers must use it at once.
  static std::string initial;
  auto it = values().texts.find(info.name);
  if (it != values().texts.end()) return &it->second;
  if (!info.initial) return nullptr;
  initial = info.initial;
  return &initial;
}
}  // namespace

Status xyrngef(std::string_view name, int64_t* value) {
  const OptionInfo* info = host_option_info(name);
  if (!info) return option::unknown;
  if (info->kind == OptionKind::flag) {
    if (value) *value = host_option_on(info->name) ? 1 : 0;
    return 0;
  }
  if (info->kind != OptionKind::number) return option::bad_value;
  // An unset number falls back to its initial text, so HEADERLINES gives 1. LINESIZE has no
  // initial text and answers unknown.
  const std::string* t = stored_text(*info);
  if (!t) return option::unknown;
  int64_t n = 0;
  auto r = std::from_chars(t->data(), t->data() + t->size(), n);
  if (r.ec != std::errc()) return option::bad_value;
  if (value) *value = n;
  return 0;
}

Status xyrnset(std::string_view name, int64_t value) {
  const OptionInfo* info = host_option_info(name);
  if (!info) return option::unknown;
  if (info->kind == OptionKind::flag) {
    // Any value but 0 turns the flag on. The row's name is the key, so a NO prefix in the request
    // does not reverse the value.
    values().flags[info->name] = value != 0;
    return 0;
  }
  if (info->kind != OptionKind::number) return option::bad_value;
  // Goes through the text form so that the range check applies: 300 for LINESIZE is refused, its
  // greatest value being 256.
  return host_option_item(info->name, std::to_string(value));
}

// On success the caller owns the copy and releases it with xyrfree. On a later failure the copy is
// null and the length 0, so nothing needs releasing.
Status xyrcgef(std::string_view name, char** copy, int32_t* length) {
  if (!copy || !length) return option::unknown;
  *copy = nullptr;
  *length = 0;
  const OptionInfo* info = host_option_info(name);
  if (!info || info->kind == OptionKind::flag) return option::unknown;
  const std::string* t = stored_text(*info);
  if (!t) return option::unknown;
  if (t->size() > static_cast<size_t>(kLongestCopy)) return option::too_long;
  *copy = new char[t->size() + 1];
  // The extra byte carries the terminator, which the returned length does not count.
  std::memcpy(*copy, t->c_str(), t->size() + 1);
  *length = size32(t->size());
  return 0;
}

Status xyrcset(std::string_view name, const char* text, int32_t length) {
  const OptionInfo* info = host_option_info(name);
  // Null text is accepted with length 0 and means an empty value, which a text option stores and a
  // number option refuses.
  if (!info || info->kind == OptionKind::flag || length < 0 || (length > 0 && !text)) return option::unknown;
  return host_option_item(info->name, std::string_view(text ? text : "", static_cast<size_t>(length)));
}

// Matches the new[] in xyrcgef; a null pointer does nothing.
void xyrfree(char* copy) { delete[] copy; }
