#include "destinations/markup/document/special_chars.h"

#include <iterator>

#include "host/core/messages.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kShortMapsub = 515;  // %1 count, %2 the characters, %3 the list's length, %4 the list
constexpr char kInternal[] = {'\x01', '\x02', '\x04'};

// The segments of a separated list: the first character separates them; the
// text after the last separator is a segment only when it is not empty.
std::vector<std::string> segments(std::string_view list, size_t most) {
  std::vector<std::string> out;
  if (list.empty()) return out;
  const char separator = list[0];
  size_t from = 1;
  while (out.size() < most && from < list.size()) {
    const size_t to = list.find(separator, from);
    out.emplace_back(list.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    if (to == std::string_view::npos) break;
    from = to + 1;
  }
  return out;
}
}  // namespace

Status special_char_set(const TagsetCharTexts& texts, bool with_blank, SpecialCharSet* out) {
  const bool blank = with_blank && !texts.space.empty();
  out->chars.assign(texts.map);
  out->chars.append(kInternal, sizeof kInternal);
  if (blank) out->chars += ' ';
  out->replacements = segments(texts.mapsub, texts.map.size());
  if (out->replacements.size() < texts.map.size()) {
    xpmlog(kMessages, kShortMapsub,
           {std::to_string(out->chars.size()), out->chars, std::to_string(texts.mapsub.size()), std::string(texts.mapsub)});
    out->chars.clear();
    out->replacements.clear();
    return st::reported;
  }
  // The internal characters the tagset has a text for; the others stay bytes.
  const std::string_view internal_texts[] = {texts.copyright, texts.registered, texts.trademark};
  out->chars.resize(texts.map.size());
  for (size_t i = 0; i < std::size(kInternal); ++i) {
    if (internal_texts[i].empty()) continue;
    out->chars += kInternal[i];
    out->replacements.emplace_back(internal_texts[i]);
  }
  if (blank) {
    out->chars += ' ';
    out->replacements.emplace_back(texts.space);
  }
  return 0;
}
