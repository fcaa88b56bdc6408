// rtf_units.h: lengths in twips and font-table words, the same for the RTF
// destination and the measured destination's RTF.
#include "destinations/rtf/include/rtf_units.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "destinations/generic/include/gendoc/env_record.h"

namespace {
// The units of a size record.
namespace sizeunit {
// A code without a name here, such as 0, 4 or 7, reaches the default of rtf_round_twips and counts
// as twips.
constexpr int32_t pt = 1, in = 2, cm = 3, percent = 5, mm = 6, ex = 8, em = 9, pc = 10;
}
constexpr double kInch = 1440;  // twips

bool names_any(const std::string& family, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return family.find(w) != std::string::npos; });
}
}  // namespace

// Reads a length from a size record behind a pointer, a double or a slot's whole number. Only the
// size record brings a unit; the other two keep unit 0, so their value is taken as twips already.
int32_t rtf_twips(const AttributeItem& given, int32_t fallback) {
  double value = 0;
  int32_t unit = 0;
  if ((given.type == ty::pointer || given.type == ty::v64) && given.v.ptr) {
    const auto* size = static_cast<const SizeRecord*>(given.v.ptr);
    value = size->value;
    unit = size->unit;
  } else if (given.type == ty::dbl) {
    value = given.v.d;
  } else if (gen_slot_set(given)) {
    value = gen_slot_int(given);
  } else {
    return fallback;
  }
  return rtf_round_twips(value, unit, fallback);
}

// Twips per unit: points as the formatting engine counts them (72.27 to the
// inch), device units (twips) for pixels and plain numbers; a share of
// something else (percent) is none here.
int32_t rtf_round_twips(double value, int32_t unit, int32_t fallback) {
  double per = 1;
  switch (unit) {
    // 10 points are 10 * 1440 / 72.27 = 199.25, which rounds to 199 twips.
    case sizeunit::pt: per = kInch / 72.27; break;
    case sizeunit::in: per = kInch; break;
    case sizeunit::cm: per = kInch / 2.54; break;
    case sizeunit::percent: return fallback;
    case sizeunit::mm: per = kInch / 25.4; break;
    // Font-relative units have fixed sizes here, whatever the cell's font: an ex is 120 twips, an
    // em 240.
    case sizeunit::ex: per = kInch / 12; break;
    case sizeunit::em: per = kInch / 6; break;
    case sizeunit::pc: per = kInch * 12 / 72.27; break;
    default: break;
  }
  // Halves round upward, also below zero: 2.5 gives 3 and -2.5 gives -2.
  const double twips = std::floor(value * per + 0.5);
  // This must come before the cast: the clamp lets a NaN through, and converting one to an integer
  // is undefined.
  if (std::isnan(twips)) return fallback;
  return static_cast<int32_t>(std::clamp(twips, -2147483647.0, 2147483647.0));
}

std::string_view rtf_family_word(std::string_view family) {
  std::string f(family);
  for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The first match wins, so the order of the tests matters: "sans mono" is modern, not swiss, and
  // "sans serif" is swiss because "sans" is tried before "serif".
  if (names_any(f, {"courier", "mono", "consol", "typewriter"})) return "\\fmodern\\fprq1";
  if (names_any(f, {"symbol", "dingbat", "wingding"})) return "\\ftech\\fprq2";
  if (names_any(f, {"fantasy", "chancery", "cursive"})) return "\\fdecor\\fprq2";
  if (names_any(f, {"sans", "arial", "helvetica", "verdana", "tahoma", "albany", "avant"})) return "\\fswiss\\fprq2";
  if (names_any(f, {"serif", "times", "roman", "georgia", "bookman", "palatino", "schoolbook", "thorndale"}))
    return "\\froman\\fprq2";
  return "\\fnil\\fprq0";
}

// Drops the characters that would open or close a group, start a control word or end the font
// entry, and quotes as well, then trims the outer spaces: "{ Arial; }" becomes "Arial". A name
// with nothing else in it comes back empty.
std::string rtf_clean_face(std::string_view name) {
  std::string face;
  for (char c : name)
    if (c != '{' && c != '}' && c != '\\' && c != ';' && c != '"' && c != '\'') face += c;
  const size_t first = face.find_first_not_of(' ');
  const size_t last = face.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : face.substr(first, last - first + 1);
}
