// get_fam, have_visited_dir, append_gstr_ascii, getEncodedPtr and setEncodedPtr.
#include "destinations/generic/engine/small_routines.h"

#include <string_view>

#include "destinations/generic/include/gendoc/escape_codes.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/pools.h"

namespace {
// Maps font names to family numbers, remembers directory identifiers, appends single characters to
// formatted strings and wraps the pointer encoding. The routines share no state: the tree, the
// string and the pool all belong to the caller. The family lookup scans one table in order and
// takes the first match, so the order of its rows matters. A character goes from its code to
// Unicode, then to UTF-8, and is then appended verbatim.
struct Family {
  const char* name;
  const char* key;  // of the five-character comparison
  int32_t number;
  bool exact_four;  // "helv": only a name of exactly four characters
};
// "helv" and "helvetica" share a key but have different numbers. The exact row comes first and
// takes only the four-letter name; longer names fall through to the next row.
constexpr Family kFamilies[] = {
    {"times roman", "times", 1, false},
    {"times", "times", 1, false},
    {"arial", "arial", -2, false},
    {"helv", "helv", -2, true},
    {"helvetica", "helv", 2, false},
    {"courier", "couri", 3, false},
    {"symbol", "symbo", 4, false},
    {"ITC avant Garde Gothic", "avant", 5, false},
    {"ITC bookman", "bookm", 6, false},
    {"new century schoolbook", "new c", 7, false},
    {"palatino", "palat", 8, false},
    {"ITC Zaph chancery", "chanc", 9, false},
    {"ITC Zaph dingbats", "dingb", 10, false},
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper_char(a[i]) != upper_char(b[i])) return false;
  return true;
}

// The host's symbol code page as Unicode where it differs from ASCII: the three
// signs of the special characters.
uint32_t unicode_of(int32_t code) {
  switch (code) {
    case 211: return 0xA9;
    case 226: return 0xAE;
    case 228: return 0x2122;
    default: return static_cast<uint32_t>(code);
  }
}

// Writes one to three bytes without a terminator and returns their count; 0x2122 becomes E2 84 A2.
// There is no four-byte form, which is enough for the values unicode_of yields from a single byte.
int32_t utf8(uint32_t c, char out[4]) {
  if (c < 0x80) return out[0] = static_cast<char>(c), 1;
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}
}  // namespace

// Without five the whole name must match, ignoring case; with it only the key's length is
// compared. "Helvetica Neue" therefore gives -1 in the first mode and 2 in the second.
int32_t get_fam(const char* name, int32_t length, int32_t five) {
  if (!name || length <= 0) return -1;
  const std::string_view given(name, static_cast<size_t>(length));
  for (const Family& f : kFamilies) {
    if (!five) {
      if (same_ignoring_case(given, f.name)) return f.number;
      continue;
    }
    const std::string_view key(f.key);
    if (f.exact_four && given.size() != key.size()) continue;
    if (given.size() < 5 && !f.exact_four) continue;
    if (same_ignoring_case(given.substr(0, key.size()), key)) return f.number;
  }
  return -1;
}

int32_t have_visited_dir(int32_t directory, Pool* pool, VisitedDirs* tree) {
  if (!tree) return 0;
  // Points at a link rather than a node, so when the loop ends it is the empty link where the new
  // node belongs, the root included.
  VisitedNode** at = &tree->root;
  while (*at) {
    if ((*at)->directory == directory) return 1;
    at = directory < (*at)->directory ? &(*at)->less : &(*at)->more;
  }
  // Without a pool this is a pure lookup: an unknown directory gives 0 and is not recorded.
  if (!pool) return 0;
  auto* node = static_cast<VisitedNode*>(pool_alloc(pool, sizeof(VisitedNode)));
  if (!node) return st::reported;
  *node = VisitedNode{directory, nullptr, nullptr};
  *at = node;
  return 0;
}

Status append_gstr_ascii(void*, GenString* s, int32_t code, Pool* pool) {
  char bytes[4];
  // Only the low byte of the code counts; 228 becomes the three bytes of the trade mark sign.
  const int32_t n = utf8(unicode_of(code & 0xFF), bytes);
  return append_gen_string(nullptr, pool, s, bytes, n, kNoSplit, genflag::verbatim);
}

// A result of 0 means either unreadable digits or an encoded zero; callers cannot tell the two
// apart.
uint64_t getEncodedPtr(const char* digits) {
  uint64_t value = 0;
  return get_encoded(digits, &value) ? value : 0;
}

char* setEncodedPtr(char* buffer, uint64_t value) { return set_encoded(buffer, value); }
