// get_size, un_get_measure, getDouble.
#include "destinations/generic/include/gendoc/length_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "yol/include/string_services.h"
#include "yol/include/yol_services.h"

namespace {
struct Unit {
  const char* name;
  int32_t unit;
};
// Two-letter units match the first two characters of the rest.
constexpr Unit kUnits[] = {{"pt", lunit::pt}, {"pc", lunit::pc}, {"in", lunit::in}, {"cm", lunit::cm},
                           {"px", lunit::px}, {"mm", lunit::mm}, {"ex", lunit::ex}, {"em", lunit::em}};
// Indexed by the lunit value itself, so the order of the entries has to match the numbering of
// lunit, from none at 0 to wt at the end.
constexpr const char* kSuffix[] = {"", "pt", "in", "cm", "px", "%", "mm", "spx", "ex", "em", "pc", "wt"};

bool number_char(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }

// Case is ignored and most units need only match at the start, so "INCHES" gives inches. "%" and
// "wt" must be the whole rest; with anything after them they give no unit.
int32_t unit_of(std::string rest) {
  for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (rest == "%" || rest.starts_with("pct")) return lunit::percent;
  if (rest.starts_with("spx")) return lunit::spx;
  if (rest == "wt") return lunit::wt;
  for (const Unit& u : kUnits)
    if (rest.size() >= 2 && rest.compare(0, 2, u.name) == 0) return u.unit;
  return lunit::none;
}

// The host's numeric input: the whole text must be a number.
bool read_number(const char* text, int32_t length, double* out) {
  // strtod needs a terminated text, and the caller's text comes with a length only, hence the
  // copy.
  std::string s(text, static_cast<size_t>(length));
  if (s.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  // A number that stops early is refused: "1-2" consists of number characters, but strtod ends
  // after the 1.
  return end == s.c_str() + s.size();
}

double checked(const char* text, int32_t length) {
  double v = 0;
  if (!read_number(text, length, &v)) {
    xebug("zifmn failed -- numbers may be flakey.");
    return 0;
  }
  // strtod also reads the word "nan", which would spoil later arithmetic, so it becomes 0.
  return std::isnan(v) ? 0 : v;
}
}  // namespace

// Splits the text where the number characters end: "12.5pt" stops at index 4, giving 12.5 and
// points. Without a leading number the value is 0, and a leading blank also hides the unit. The
// answer is 0 in every case, so bad input shows only in the log and the result.
int32_t get_size(const char* text, int32_t length, LengthValue* out, Object* string_manager) {
  *out = LengthValue{0, lunit::none, nullptr};
  if (!text || length <= 0) return 0;
  int32_t i = 0;
  while (i < length) {
    if (number_char(text[i])) {
      ++i;
    } else if ((text[i] == 'E' || text[i] == 'e') && length - i >= 2 &&
               (number_char(text[i + 1]))) {
      // An "e" belongs to the number only if a digit, sign or point follows: "1e3" is 1000, while
      // in "2em" the "e" starts the unit.
      ++i;
    } else {
      break;
    }
  }
  out->unit = unit_of(std::string(text + i, static_cast<size_t>(length - i)));
  if (string_manager && i > 0) out->text = yolv::yolstxt(string_manager, text, i);
  out->value = i > 0 ? checked(text, i) : 0;
  return 0;
}

// Text kept by get_size is preferred to formatting the value; an empty or unreadable one falls
// through to the formatting. The answer is the number of bytes written, cut to the capacity, and
// no terminating zero is added.
int32_t un_get_measure(const LengthValue* value, char* buffer, int32_t capacity, Object* string_manager) {
  if (!buffer || capacity <= 0) return 0;
  if (value->text) {
    const char* stored = nullptr;
    int32_t stored_length = 0;
    const bool read = !failed(yolv::yolgstr(string_manager, value->text, &stored, &stored_length)) && stored;
    const std::string t = read ? std::string(stored, static_cast<size_t>(stored_length)) : std::string();
    const auto n = static_cast<int32_t>(t.size() < static_cast<size_t>(capacity) ? t.size() : capacity);
    std::memcpy(buffer, t.data(), static_cast<size_t>(n));
    if (n > 0) return n;
  }
  // A unit outside the table is written without a suffix, so kSuffix is never read out of bounds.
  const int32_t unit = value->unit >= 0 && value->unit <= lunit::wt ? value->unit : 0;
  char text[64];
  const int32_t n = std::snprintf(text, sizeof text, "%g%s", value->value, kSuffix[unit]);
  const int32_t written = n < capacity ? n : capacity;
  std::memcpy(buffer, text, static_cast<size_t>(written));
  return written;
}

double getDouble(const char* text, int32_t length) { return text && length > 0 ? checked(text, length) : 0; }
