/*
 * Builds and checks names by one shared routine, make_name(), so that making and checking cannot
 * drift apart. zname() writes the made name back into the caller's buffer, znamfix() returns it as
 * a string, and znamver() calls a text valid if making a name from it changes nothing. znamdiv()
 * applies that check to each level of a dotted name. Letters, digits and blanks are told apart by
 * the class table of the host anchor, so the anchor must be in place before names are handled.
 */
#include "host/core/letter_case.h"
#include "host/parsing/names.h"

#include <algorithm>
#include <cstring>

#include "host/core/anchor.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"

namespace {
constexpr int32_t kLongName = 32;
constexpr int32_t kShortName = 8;

bool known_mode(int32_t mode) { return mode >= namemode::host_default && mode <= namemode::any; }

uint8_t char_class(char c) { return host_anchor()->char_class[static_cast<uint8_t>(c)]; }
bool is_blank(char c) { return (char_class(c) & charclass::blank) != 0; }
bool is_digit(char c) { return (char_class(c) & charclass::digit) != 0; }
bool is_letter(char c) { return (char_class(c) & (charclass::upper | charclass::lower)) != 0; }

// The name of modes 0 to 3 made from text, at most `room` characters.
std::string ordinary_name(int32_t mode, std::string_view text, size_t room) {
  size_t first = 0, end = text.size();
  while (first < end && is_blank(text[first])) ++first;
  while (end > first && is_blank(text[end - 1])) --end;
  const bool upper = mode == namemode::short_upper || mode == namemode::upper;
  std::string out;
  // Added without a look at `room`, so room must be at least 1; make_name() sees to that. The "_"
  // counts towards the limit: "12345678" with room for 8 becomes "_1234567".
  if (first < end && is_digit(text[first])) out.push_back('_');
  for (size_t i = first; i < end && out.size() < room; ++i) {
    char c = text[i];
    if (is_letter(c))
      out.push_back(upper ? upper_char(c) : c);
    else if (is_digit(c) || c == '_')
      out.push_back(c);
    else
      out.push_back('_');
  }
  return out;
}

// The name of mode 4: every character, trailing blanks dropped.
std::string any_name(std::string_view text, size_t room) {
  size_t end = text.size();
  while (end > 0 && is_blank(text[end - 1])) --end;
  return std::string(text.substr(0, std::min(end, room)));
}

std::string make_name(int32_t mode, std::string_view text, size_t room) {
  if (room == 0) return {};
  std::string out = mode == namemode::any ? any_name(text, room) : ordinary_name(mode, text, room);
  if (out.empty()) out = "_";
  return out;
}

std::string_view without_trailing_blanks(const char* text, int32_t length) {
  int32_t end = length;
  while (end > 0 && is_blank(text[end - 1])) --end;
  return {text, static_cast<size_t>(end)};
}
}  // namespace

int32_t zname_limit(int32_t mode) {
  if (!known_mode(mode)) return 0;
  return mode == namemode::short_upper ? kShortName : kLongName;
}

int32_t zname_option_mode() {
  std::string value;
  if (failed(xoptcgt("VALIDVARNAME", &value)) || value.empty()) return namemode::host_default;
  switch (upper_char(value[0])) {
    case '7': return namemode::ordinary;
    case 'P': return namemode::upper;
    case '6': return namemode::short_upper;
    case 'N': return namemode::any;
    default: return namemode::host_default;
  }
}

int32_t zname(int32_t mode, char* text, int32_t length) {
  if (!known_mode(mode) || !text || length < 0) return -1;
  // The name can exceed neither the buffer nor the mode's limit, so the padding length below
  // cannot go negative. A length of 0 leaves no room and gives 0.
  size_t room = static_cast<size_t>(std::min(length, zname_limit(mode)));
  std::string name = make_name(mode, std::string_view(text, static_cast<size_t>(length)), room);
  std::memcpy(text, name.data(), name.size());
  std::memset(text + name.size(), ' ', static_cast<size_t>(length) - name.size());
  return size32(name.size());
}

int32_t znamver(int32_t mode, const char* text, int32_t length) {
  if (!known_mode(mode) || !text || length <= 0) return 0;
  std::string_view name = without_trailing_blanks(text, length);
  // Both tests are needed: blank text would otherwise be compared with "_", and the comparison
  // below gives make_name() the text's own size as room, so it would not notice a name that is too
  // long.
  if (name.empty() || name.size() > static_cast<size_t>(zname_limit(mode))) return 0;
  // "9a" is made into "_9a" and cut to two characters, "_9", which differs from the text, so it is
  // not valid.
  return make_name(mode, name, name.size()) == name ? 1 : 0;
}

std::string znamfix(int32_t mode, std::string_view text) {
  if (!known_mode(mode)) return {};
  return make_name(mode, text, static_cast<size_t>(zname_limit(mode)));
}

int32_t znamdiv(std::string_view text, int32_t max_parts, std::vector<std::string_view>* parts) {
  parts->clear();
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    const std::string_view level = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // An empty level fails in znamver(), which covers empty text, "a..b" and a trailing period.
    // The count is tested before the level is added, so "a.b.c" with max_parts 2 fails at c.
    if (!znamver(namemode::ordinary, level.data(), size32(level.size())) ||
        size32(parts->size()) >= max_parts) {
      parts->clear();
      return 1;
    }
    parts->push_back(level);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // A single level is no library and may use the full 32 characters.
  if (parts->size() >= 2 && parts->front().size() > 8) {
    parts->clear();
    return 1;
  }
  return 0;
}
