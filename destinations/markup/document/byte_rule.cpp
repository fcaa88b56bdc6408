#include "destinations/markup/document/byte_rule.h"

#include <cstring>

#include "host/core/letter_case.h"
#include "host/services/text_services.h"

namespace {
// U+FFFD as a character reference: it holds in every output encoding.
constexpr std::string_view kXmlReplacement = "&#xFFFD;";
constexpr std::string_view kLatexReplacement = "?";

bool control_held(ByteRule rule, unsigned char c) {
  if (c == '\t' || c == '\n' || c == '\r') return true;
  if (c < 0x20) return false;
  return !(rule == ByteRule::latex && c == 0x7F);
}

// The length of the character at the start of `text` that the rule holds;
// 0 when it cannot hold it.
size_t held_character(ByteRule rule, std::string_view text) {
  const auto c = static_cast<unsigned char>(text[0]);
  if (c < 0x80) return control_held(rule, c) ? 1 : 0;
  const size_t n = utf8_character_length(text);
  const auto second = n > 1 ? static_cast<unsigned char>(text[1]) : 0;
  // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are no characters of either.
  if (n == 3 && c == 0xEF && second == 0xBF && static_cast<unsigned char>(text[2]) >= 0xBE) return 0;
  // Nor are the C1 control characters (C2 80 to C2 9F) of LaTeX.
  if (n == 2 && rule == ByteRule::latex && c == 0xC2 && second < 0xA0) return 0;
  return n;
}
}  // namespace

ByteRule byte_rule_of(std::string_view output_type) {
  const std::string type = lower_case(output_type);
  for (std::string_view word : {"xml", "wml", "html"})
    if (type.find(word) != std::string::npos) return ByteRule::xml;
  return type.find("latex") != std::string::npos ? ByteRule::latex : ByteRule::keep;
}

// Whether each of the eight bytes of `word` is printable ASCII (0x20 to
// 0x7E): no byte below 0x20 and none above 0x7E, tested on all eight at once.
bool all_printable(uint64_t word) {
  constexpr uint64_t kOnes = ~uint64_t{0} / 255;
  constexpr uint64_t kHighs = kOnes * 0x80;
  const uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
  const uint64_t above = ((word + kOnes * (0x7F - 0x7E)) | word) & kHighs;
  return (below | above) == 0;
}

size_t bytes_held(ByteRule rule, std::string_view text) {
  if (rule == ByteRule::keep) return text.size();
  size_t i = 0;
  // Most of a text is printable ASCII: that is passed eight bytes at a time.
  for (uint64_t word = 0; i + sizeof word <= text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (!all_printable(word)) break;
  }
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The usual byte first: printable ASCII.
    if (c >= 0x20 && c < 0x7F) {
      ++i;
      continue;
    }
    const size_t n = held_character(rule, text.substr(i));
    if (n == 0) break;
    i += n;
  }
  return i;
}

std::string held_form(ByteRule rule, std::string_view text) {
  const std::string_view replacement = rule == ByteRule::latex ? kLatexReplacement : kXmlReplacement;
  std::string out;
  out.reserve(text.size() + 8);
  while (!text.empty()) {
    const size_t run = bytes_held(rule, text);
    out.append(text.substr(0, run));
    text.remove_prefix(run);
    if (text.empty()) break;
    // One replacement for a whole character the format cannot hold, else one
    // for each byte that is no part of a character.
    out.append(replacement);
    const size_t character = utf8_character_length(text);
    text.remove_prefix(character ? character : 1);
  }
  return out;
}
