// The encoded references and the commands user text may not spell.
#include "destinations/generic/include/gendoc/escape_codes.h"

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

int32_t hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Writes exactly kDigits characters, highest digit first and without a closing zero, and returns
// the position after them.
char* set_encoded(char* out, uint64_t value) {
  for (int32_t i = esc::kDigits - 1; i >= 0; --i) {
    out[i] = kHex[value & 0xF];
    value >>= 4;
  }
  return out + esc::kDigits;
}

// The caller must make sure that kDigits characters can be read. Lowercase digits are refused, and
// value changes only on success.
bool get_encoded(const char* text, uint64_t* value) {
  uint64_t v = 0;
  for (int32_t i = 0; i < esc::kDigits; ++i) {
    const int32_t h = hex_value(text[i]);
    if (h < 0) return false;
    v = (v << 4) | static_cast<uint64_t>(h);
  }
  *value = v;
  return true;
}

// text begins after the introducer, hence one character less than kReference.
bool esc_reference_at(const char* text, int32_t remaining, char letter) {
  if (remaining < esc::kReference - 1 || text[0] != letter || text[1] != esc::reference_colon) return false;
  uint64_t ignored;
  return get_encoded(text + 2, &ignored);
}

// True for an environment or image reference and for raw text such as "12R" or "-3.5R". A bare "R"
// fails for want of a digit, and "12" for want of the letter.
bool esc_reserved_command(const char* text, int32_t remaining) {
  if (remaining >= 2 && text[1] == esc::reference_colon && (text[0] == esc::environment || text[0] == esc::image))
    return true;
  // A number and "R": raw device text.
  int32_t i = 0;
  if (i < remaining && text[i] == '-') ++i;
  const int32_t digits_from = i;
  while (i < remaining && digit(text[i])) ++i;
  if (i == digits_from) return false;
  if (i < remaining && text[i] == '.')
    for (++i; i < remaining && digit(text[i]);) ++i;
  return i < remaining && text[i] == esc::raw_text;
}
