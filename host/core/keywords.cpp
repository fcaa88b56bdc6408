/*
 * Builds two constant tables by including one definitions file twice, each time with a different
 * macro given its meaning, and searches them without regard to case. Keyword lookup is a binary
 * search resting on the order that the static_assert checks; the other searches walk their table
 * from the front. A class word's number is its position in the table, so what template_class_word
 * returns is what template_class_at takes.
 */
#include "host/core/keywords.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {
#define YOL_KEYWORD(text, number) KeywordName{text, number},
constexpr KeywordName kKeywords[] = {
#include "host/core/keywords.def"
};
#undef YOL_KEYWORD

struct ClassWord {
  const char* word;
  const char* cls;
};
#define YOL_CLASS_WORD(word, cls) ClassWord{word, cls},
constexpr ClassWord kClassWords[] = {
#include "host/core/keywords.def"
};
#undef YOL_CLASS_WORD

constexpr bool sorted_and_unique() {
  for (size_t i = 1; i < std::size(kKeywords); ++i)
    if (!(std::string_view(kKeywords[i - 1].keyword) < std::string_view(kKeywords[i].keyword))) return false;
  return true;
}
static_assert(sorted_and_unique(), "host/core/keywords.def: keep the keywords sorted, each once");

// Decides on the first differing upper-cased byte, then on length: "AB" comes before "abc". Two
// words are equal when neither is less than the other.
bool less_upper(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::toupper(static_cast<unsigned char>(a[i]));
    const int y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}
}  // namespace

int32_t wobseli(std::string_view keyword) {
  const auto* end = std::end(kKeywords);
  const auto* it = std::lower_bound(std::begin(kKeywords), end, keyword,
                                    [](const KeywordName& k, std::string_view w) { return less_upper(k.keyword, w); });
  // lower_bound stops at the first keyword not less than the word, which may only be its
  // neighbour; the second comparison rejects that one.
  if (it == end || less_upper(keyword, it->keyword)) return 0;
  return it->id;
}

const char* keyword_name(int32_t id) {
  for (const KeywordName& k : kKeywords)
    if (k.id == id) return k.keyword;
  return nullptr;
}

std::span<const KeywordName> keyword_names() { return kKeywords; }

int32_t template_class_word(std::string_view word, std::string_view* cls) {
  for (size_t i = 0; i < std::size(kClassWords); ++i) {
    if (!less_upper(word, kClassWords[i].word) && !less_upper(kClassWords[i].word, word)) {
      if (cls) *cls = kClassWords[i].cls;
      // Moving a row in the definitions changes this number.
      return static_cast<int32_t>(i) + 1;
    }
  }
  return 0;
}

bool template_class_at(int32_t number, std::string_view* cls) {
  if (number < 1 || number > static_cast<int32_t>(std::size(kClassWords))) return false;
  if (cls) *cls = kClassWords[number - 1].cls;
  return true;
}
