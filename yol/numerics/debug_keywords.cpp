// Keywords of the host's diagnostic option and their levels (zbugi).
#include "yol/numerics/debug_keywords.h"

#include <algorithm>
#include <limits>

#include "host/core/anchor.h"
#include "host/formats/formats.h"
#include "host/core/log.h"
#include "host/core/options.h"

namespace {
constexpr int32_t kOptionSize = 1024;
constexpr int32_t kLogPrintOption = 28;

struct Tables {
  const uint8_t* upper;
  const uint8_t* cls;
};

bool blank(const Tables& t, char c) { return (t.cls[static_cast<uint8_t>(c)] & charclass::blank) != 0; }

bool name_char(const Tables& t, char c) {
  return c == '_' || (t.cls[static_cast<uint8_t>(c)] &
                      (charclass::upper | charclass::lower | charclass::digit)) != 0;
}

// Whether the word names the keyword; when it does, the level it sets.
bool word_matches(const Tables& t, const char* word, int32_t length, const char* keyword, int32_t* level) {
  // The walk stops at the first character that differs or at the end of either string. For keyword
  // TRACE, the word "tr*=3" stops at i = 2 on the "*", rest becomes 3 and the level is 3.
  int32_t i = 0;
  while (i < length && keyword[i] != '\0' &&
         t.upper[static_cast<uint8_t>(word[i])] == t.upper[static_cast<uint8_t>(keyword[i])])
    ++i;
  int32_t rest = i;  // where what follows the matched part begins
  if (keyword[i] == '\0') {
    // "TRACE2" is refused for TRACE, while "TRACE=2" passes because "=" is no name character.
    if (i < length && name_char(t, word[i])) return false;  // the word names a longer keyword
  } else {
    if (i >= length || word[i] != '*') return false;
    rest = i + 1;
    if (rest < length && name_char(t, word[rest])) return false;
  }
  *level = 1;
  if (rest < length && word[rest] == '=') {
    int32_t used = 0;
    int64_t value = wzrlchr(word + rest + 1, length - rest - 1, &used);
    // The number counts only when it fills the whole remainder; after "K=" or "K=2x" the level
    // stays 1.
    if (used > 0 && used == length - rest - 1)
      *level = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
  }
  return true;
}
}  // namespace

int32_t zbugi(const char* keyword) {
  if (!keyword) return 0;
  char option[kOptionSize];
  int32_t length = 0;
  if (failed(xyrcgef(option::debug, option, kOptionSize, &length)) || length <= 0) return 0;
  const GlobalAnchor* anchor = host_anchor();
  const Tables t{anchor->upper, anchor->char_class};
  if (*keyword == '-') {
    ++keyword;
    while (*keyword != '\0' && blank(t, *keyword)) ++keyword;
  }
  // An empty keyword would otherwise match words such as "*" or "=3", which begin with no name
  // character.
  if (*keyword == '\0') return 0;
  int32_t level = 0;
  for (int32_t i = 0; i < length;) {
    while (i < length && blank(t, option[i])) ++i;
    int32_t start = i;
    while (i < length && !blank(t, option[i])) ++i;
    // A word that does not match leaves level as it was and a match overwrites it, so a final
    // "K=0" switches the keyword off again.
    if (i > start) word_matches(t, option + start, i - start, keyword, &level);
  }
  if (level == 0) return 0;
  // Asking about a keyword that is on has a side effect: the log option is set each time, before
  // the level is returned.
  xpselec(0, -1);
  xpopset(0, kLogPrintOption, 1);
  xpselec(0, 0);
  return level;
}
