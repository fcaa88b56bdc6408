/*
 * Spells numbers as roman numerals or English words for the number formats. The word form rounds
 * to hundredths, then names the whole part in groups of three digits, and the same helper under a
 * thousand also names the hundredths. An empty result means no text, which the caller's field
 * shows as "*".
 */
#include "host/formats/format_words.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr double kRomanLimit = 1e6;     // beyond this the "M"s make no sensible text
constexpr double kWordsLimit = 1e15;    // the largest group named is the trillion

constexpr const char* kOnes[] = {"zero",    "one",     "two",       "three",    "four",
                                 "five",    "six",     "seven",     "eight",    "nine",
                                 "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                 "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr const char* kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
constexpr const char* kGroups[] = {"", " thousand", " million", " billion", " trillion"};

// 1 to 999 in words.
std::string below_thousand(int32_t n) {
  std::string text;
  if (n >= 100) {
    // An exact hundred returns early, since going on would append "zero".
    text = std::string(kOnes[n / 100]) + " hundred";
    n %= 100;
    if (n == 0) return text;
    text += ' ';
  }
  if (n < 20) return text + kOnes[n];
  text += kTens[n / 10];
  if (n % 10) text += std::string("-") + kOnes[n % 10];
  return text;
}

std::string whole_words(uint64_t n) {
  if (n == 0) return kOnes[0];
  std::string text;
  uint64_t scale = 1'000'000'000'000ull;
  // Groups of zero are skipped: 1000234 gives "one million two hundred thirty-four".
  for (int32_t g = 4; g >= 0; --g, scale /= 1000) {
    const auto part = static_cast<int32_t>(n / scale % 1000);
    if (part == 0) continue;
    if (!text.empty()) text += ' ';
    text += below_thousand(part) + kGroups[g];
  }
  return text;
}
}  // namespace

std::string roman_text(double value) {
  // The negated test also turns away NaN, before the cast to an integer.
  if (!(value >= 1 && value < kRomanLimit)) return {};
  static constexpr struct {
    int32_t value;
    const char* text;
  } kSteps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  auto n = static_cast<int32_t>(value);
  std::string text;
  // Steps must stay in descending order with the subtractive pairs among them: 1994 takes M, CM,
  // XC, IV.
  for (const auto& step : kSteps)
    for (; n >= step.value; n -= step.value) text += step.text;
  return text;
}

std::string words_text(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kWordsLimit)) return {};
  // Rounding before the split lets hundredths carry: 1.999 becomes 200, "two". -0.001 becomes 0
  // and gets no "minus".
  auto hundredths = static_cast<uint64_t>(std::llround(magnitude * 100));
  std::string text = value < 0 && hundredths != 0 ? "minus " : "";
  text += whole_words(hundredths / 100);
  const auto cents = static_cast<int32_t>(hundredths % 100);
  if (cents) text += " and " + below_thousand(cents) + (cents == 1 ? " hundredth" : " hundredths");
  return text;
}
