/*
 * Splits a size text into a leading number and a unit, and answers both in one record. The length
 * of the numeric prefix is found first; the rest is lowered and matched to a unit code, and the
 * prefix goes through the numeric informat. Blanks are not skipped: "12 pt" gives 12 with no unit.
 */
#include "xml/get_size.h"

#include <string>

#include "host/formats/format_values.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
bool numeric_char(char c) { return digit(c) || c == '-' || c == '.'; }

size_t numeric_length(std::string_view text) {
  size_t n = 0;
  while (n < text.size()) {
    const char c = text[n];
    if (numeric_char(c)) {
      ++n;
      continue;
    }
    // The look-ahead keeps "2em" as 2 and "em", while "2e3pt" reads as "2e3" and "pt".
    if ((c == 'e' || c == 'E') && n + 1 < text.size() && numeric_char(text[n + 1])) {
      ++n;
      continue;
    }
    break;
  }
  return n;
}

int32_t unit_code(const std::string& unit) {
  if (unit.empty()) return size_unit::none;
  if (unit[0] == '%') return size_unit::percent;
  if (unit.size() == 1) return size_unit::none;
  // This must precede the two-letter tests, where "pct" would match "pc". Those compare just the
  // start, so "inches" counts as "in".
  if (unit == "pct") return size_unit::percent;
  const std::string_view two(unit.data(), 2);
  if (two == "pt") return size_unit::pt;
  if (two == "pc") return size_unit::pc;
  if (two == "in") return size_unit::in;
  if (two == "cm") return size_unit::cm;
  if (two == "px") return size_unit::px;
  if (two == "mm") return size_unit::mm;
  if (two == "ex") return size_unit::ex;
  if (two == "em") return size_unit::em;
  if (unit.size() >= 3 && unit.compare(0, 3, "spx") == 0) return size_unit::spx;
  return size_unit::none;
}

double read_number(std::string_view numeric) {
  double value = 0;
  if (failed(xfxin(numeric.data(), size32(numeric.size()), 0, 0, &value))) {
    xebug("zifmn failed -- numbers may be flakey.");
    return 0;
  }
  // A missing value also becomes 0, but without the log line.
  return host_missing_char(value) ? 0 : value;
}
}  // namespace

SizeRecord get_size(std::string_view text, Object* strings) {
  SizeRecord r{0, size_unit::none, nullptr};
  if (text.empty()) return r;
  const size_t n = numeric_length(text);
  const std::string_view numeric = text.substr(0, n);
  if (strings && n > 0) r.number = yolv::yolstxt(strings, numeric.data(), static_cast<int32_t>(n));
  std::string unit(text.substr(n));
  for (char& c : unit) c = lower_char(c);
  r.unit = unit_code(unit);
  r.value = n > 0 ? read_number(numeric) : 0;
  return r;
}
