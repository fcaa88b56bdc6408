/*
 * Provides text routines for names and a few operations on item stores and objects. Splitting,
 * spelling and wildcard matching keep no state between calls, but the letter and digit tests read
 * the host anchor's character classes, so the anchor must exist first. Splitting narrows a name to
 * its base and then scans backwards for digits. Renaming resolves the library and both members
 * into descriptors before its single rename call, so a failure on the way changes nothing. The
 * object routines only send a message or call a method.
 */
#include "yol/paths/item_store_names.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/anchor.h"
#include "host/formats/formats.h"
#include "host/stores/itemstore.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/classes/methods.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/paths/store_access.h"

namespace {
constexpr int32_t kMaxDigits = 15;  // decimal digits a double holds exactly

// Procedure-level names whose templates spell them in their own way.
constexpr std::string_view kDictionary[] = {"YOL", "SelfTest", "HTML", "XML",   "CSV",       "RTF",
                                            "PDF", "PCL",      "SVG",  "LaTeX", "PostScript"};

bool is_digit(char c) { return host_anchor()->char_class[static_cast<uint8_t>(c)] & charclass::digit; }
bool is_upper(char c) { return host_anchor()->char_class[static_cast<uint8_t>(c)] & charclass::upper; }
bool is_lower(char c) { return host_anchor()->char_class[static_cast<uint8_t>(c)] & charclass::lower; }

// The backslash separates only for kind 1; for kind 0 it is an ordinary character of the base.
bool separator(int32_t kind, char c) { return c == '.' || c == '/' || (kind == 1 && c == '\\'); }

// The base of the name that yolext searches: [begin, end).
void find_base(int32_t kind, std::string_view name, size_t* begin, size_t* end) {
  *begin = 0;
  *end = name.size();
  // The base ends at the first dot, or at the end of the name when there is none.
  if (kind == 3) {
    *end = std::min(name.find('.'), name.size());
    return;
  }
  if (kind != 0 && kind != 1) return;
  size_t last = name.size();
  while (last > 0 && !separator(kind, name[last - 1])) --last;
  if (last == 0) return;  // no separator
  // When the last separator is not a dot there is no extension, and the base is everything after
  // it.
  if (name[last - 1] != '.') {
    *begin = last;
    return;
  }
  *end = last - 1;
  // The last dot closes the base, and the separator before it opens it: "a.b.c" gives "b", and
  // "dir/plot12.png" gives "plot12".
  size_t before = *end;
  while (before > 0 && !separator(kind, name[before - 1])) --before;
  *begin = before;
}

// One level of yolnorm.
void normalise_level(char* level, size_t n) {
  for (std::string_view entry : kDictionary) {
    // Equal lengths are required, so the spelling can be copied over the level in place without
    // moving the rest of the name.
    if (entry.size() == n && wzsteqn(entry.data(), static_cast<int32_t>(n), level, static_cast<int32_t>(n)) == 1) {
      std::memcpy(level, entry.data(), n);
      return;
    }
  }
  bool has_upper = false, has_lower = false;
  for (size_t i = 0; i < n; ++i) has_upper |= is_upper(level[i]), has_lower |= is_lower(level[i]);
  // The test for an empty level must come before level[0] is read; two dots in a row produce such
  // a level.
  if ((has_upper && has_lower) || n == 0 || !(is_upper(level[0]) || is_lower(level[0]))) return;
  level[0] = upper_char(level[0]);
  for (size_t i = 1; i < n; ++i) level[i] = lower_char(level[i]);
}

// The text part after LIBRARY. (or the whole text).
std::string_view member_part(std::string_view name) {
  size_t dot = name.find('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}
}  // namespace

// With kind 0, "dir/plot12.png" gives the number 12, the prefix "dir/plot" and the suffix ".png".
// Prefix and suffix point into the caller's name and are not terminated, so they last only as long
// as it does.
Status yolext(int32_t kind, const char* name, int32_t length, int64_t* number, const char** prefix,
              int32_t* prefix_length, const char** suffix, int32_t* suffix_length) {
  if (number) *number = -1;
  if (prefix) *prefix = name, *prefix_length = 0;
  if (suffix) *suffix = name, *suffix_length = 0;
  std::string_view text(name ? name : "", name ? static_cast<size_t>(std::abs(static_cast<int64_t>(length))) : 0);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t begin = 0, end = 0;
  find_base(kind, text, &begin, &end);
  size_t digits_end = end;
  while (digits_end > begin && !is_digit(text[digits_end - 1])) --digits_end;
  size_t digits_begin = digits_end;
  while (digits_begin > begin && is_digit(text[digits_begin - 1])) --digits_begin;
  size_t split = digits_end, rest = digits_end;
  if (digits_end > digits_begin) {
    // In a run of 17 digits the first two stay in the prefix and the last 15 form the number.
    split = digits_end - digits_begin > kMaxDigits ? digits_end - kMaxDigits : digits_begin;
    if (number) *number = wzrlchr(text.data() + split, static_cast<int32_t>(digits_end - split));
  } else {
    // Without digits both parts meet at the end of the base, so "dir/plot.png" splits into
    // "dir/plot" and ".png".
    split = rest = end;
  }
  if (prefix) *prefix = text.data(), *prefix_length = static_cast<int32_t>(split);
  if (suffix) *suffix = text.data() + rest, *suffix_length = size32(text.size() - rest);
  return 0;
}

char* yolnorm(char* name, int32_t length, int32_t flag) {
  if (!name || length <= 0) return name;
  const auto n = static_cast<size_t>(length);
  size_t start = 0;
  // Runs one step past the end so that the last level, which has no dot after it, is normalised
  // too; the bound is tested before the character is read.
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && name[i] != '.') continue;
    normalise_level(name + start, i - start);
    start = i + 1;
  }
  // Done after the levels are spelled, so a backslash does not start a new level: "AB\CD.EF"
  // becomes "Ab.cd.Ef".
  if (flag) std::replace(name, name + n, '\\', '.');
  return name;
}

int32_t yolwcrd(const char* pattern, int32_t pattern_length, const char* text, int32_t text_length) {
  // Greedy match with one point of return: the last "*" takes one more
  // character each time the rest fails. The same answers as trying every
  // remainder, without the exponential cost of many stars.
  const int32_t pn = pattern ? std::max(pattern_length, 0) : 0, tn = text ? std::max(text_length, 0) : 0;
  int32_t p = 0, t = 0, star = -1, resume = 0;
  while (t < tn) {
    // The star is tested before the literal comparison, otherwise a "*" in the text would use up
    // the pattern's star as a plain character.
    if (p < pn && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pn && (pattern[p] == '?' || upper_char(pattern[p]) == upper_char(text[t]))) {
      ++p, ++t;
    } else if (star >= 0) {
      // Retries just after the star with one more character given to it. For "a*bc" against
      // "abxbc" the star first takes nothing, fails at "x", then grows to "bx" and matches.
      p = star + 1;
      t = ++resume;
    } else {
      return 0;
    }
  }
  while (p < pn && pattern[p] == '*') ++p;
  return p == pn ? 1 : 0;
}

Status yolkill(Object* object, Status status) {
  // The delete's own result is dropped, so the caller's original failure is what gets reported; a
  // null object is allowed.
  if (object) call_fixed(object, object->cls, sel::delete_, 0, nullptr);
  return status;
}

Status yoldels(const char* path, int32_t length) {
  IsHandle store = 0;
  Status s = xysopen(0, &store, path, length, nullptr, is_kind::store, is_access::read, nullptr);
  // Any nonzero status from the open, not only a failure, ends the routine before the close.
  if (s != 0) return s;
  return xysclos(store, 4);
}

Status yolrens(const char* old_name, int32_t old_length, const char* new_name, int32_t new_length) {
  const std::string_view from(old_name ? old_name : "", old_name ? static_cast<size_t>(std::max(old_length, 0)) : 0);
  const std::string_view to(new_name ? new_name : "", new_name ? static_cast<size_t>(std::max(new_length, 0)) : 0);
  // The old name must carry a library, as both descriptors are built with it.
  if (from.find('.') == std::string_view::npos) return lib_st::bad_request;
  const std::string_view library = from.substr(0, std::min<size_t>(from.find('.'), 8));
  LibraryInfo info{};
  // The name field is blank-padded, and the library was cut to 8 characters above to fit the copy.
  std::memset(info.name, ' ', sizeof info.name);
  std::memcpy(info.name, library.data(), library.size());
  if (Status s = xhlinf2(&info); s != 0) return s;
  MemberDescriptor old_member{}, new_member{};
  Status s = host_member_descriptor(library, member_part(from), "ITEMSTOR", &old_member);
  // A library in the new name is dropped: renaming "LIB.A" to "OTHER.B" gives "LIB.B".
  if (!failed(s)) s = host_member_descriptor(library, member_part(to), "ITEMSTOR", &new_member);
  return failed(s) ? s : xdren2(&old_member, &new_member);
}

Status yolsitm(Object* path_manager) {
  // Each group of access, library and member describes one store, and the update store comes
  // first; keep the groups whole and in this order.
  AttributeItem items[6] = {item_i32(attr::access, osaccess::update), item_text(attr::library, "QUVUSER"),
                            item_text(attr::member2, "TEMPLAT"),      item_i32(attr::access, osaccess::read),
                            item_text(attr::library, "QUVHELP"),      item_text(attr::member2, "TMPLMST")};
  return send(path_manager, sel::add, items);
}
