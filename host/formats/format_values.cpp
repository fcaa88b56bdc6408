#include "host/formats/format_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/core/anchor.h"
#include "host/core/narrowing.h"
#include "host/formats/format_dates.h"
#include "host/formats/format_digits.h"
#include "host/formats/format_words.h"
#include "host/formats/formats.h"

namespace {
constexpr char kMissingChars[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int32_t kMostFixedDecimals = 32;
constexpr int32_t kMostExponentDecimals = 30;
constexpr double kExactIntegers = 1e15;  // integers below this print exactly
constexpr int32_t kSignificant = 15;     // decimal digits a double holds exactly
// Below this a whole number and a fraction's digits are exact in integers.
constexpr double kDirectLimit = fmtdigits::kScaledLimit;
// The widest field written that way; a scaled text takes at most as much.
constexpr int32_t kDirectField = fmtdigits::kScaledRoom;

// A number's text built on the stack: the forms a table cell mostly takes
// (best and fixed) are written without a heap string.
struct NumberText {
  char text[fmtdigits::kRoom];
  int32_t length = 0;

  std::string_view view() const { return {text, static_cast<size_t>(length)}; }
  void assign(std::string_view s) {
    length = static_cast<int32_t>(std::min(s.size(), sizeof text));
    std::memcpy(text, s.data(), static_cast<size_t>(length));
  }
};

// A rounded text of only zeros loses its minus sign.
void unsigned_zero(NumberText& t) {
  if (t.length == 0 || t.text[0] != '-') return;
  if (t.view().find_first_of("123456789") != std::string_view::npos) return;
  std::memmove(t.text, t.text + 1, static_cast<size_t>(--t.length));
}

void fixed_into(NumberText& t, double value, int32_t decimals) {
  t.length = fmtdigits::fixed(value, std::clamp(decimals, 0, kMostFixedDecimals), t.text);
  unsigned_zero(t);
}

void exponent_into(NumberText& t, double value, int32_t decimals) {
  t.length = fmtdigits::exponent(value, std::clamp(decimals, 0, kMostExponentDecimals), t.text);
  unsigned_zero(t);
}

// Drops trailing zeros of a fraction (and then the point).
void trim(NumberText& t) {
  const std::string_view text = t.view();
  const size_t point = text.find('.');
  if (point == std::string_view::npos) return;
  size_t end = text.find('E', point);
  if (end == std::string_view::npos) end = text.size();
  size_t last = end;
  while (last > point + 1 && text[last - 1] == '0') --last;
  if (last == point + 1) --last;
  std::memmove(t.text + last, t.text + end, text.size() - end);
  t.length -= static_cast<int32_t>(end - last);
  unsigned_zero(t);
}

// Fixed with at most `decimals` decimals, trailing zeros dropped. A modest
// value is rounded once in integers, its zeros dropped from the whole number.
void fixed_trimmed_into(NumberText& t, double value, int32_t decimals) {
  decimals = std::clamp(decimals, 0, kMostFixedDecimals);
  uint64_t whole = 0;
  if (!fmtdigits::scaled_whole(value, decimals, &whole)) {
    fixed_into(t, value, decimals);
    return trim(t);
  }
  for (; decimals > 0 && whole % 10 == 0; --decimals) whole /= 10;
  t.length = fmtdigits::scaled_text(whole != 0 && std::signbit(value), whole, decimals, t.text);
}

std::string fixed_text(double value, int32_t decimals) {
  NumberText t;
  fixed_into(t, value, decimals);
  return std::string(t.view());
}

std::string exponent_text(double value, int32_t decimals) {
  NumberText t;
  exponent_into(t, value, decimals);
  return std::string(t.view());
}

// Inserts "," between groups of three integer digits.
std::string grouped(std::string text) {
  const size_t first = text.find_first_of("0123456789");
  if (first == std::string::npos) return text;
  size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  for (size_t k = end; k > first + 3; k -= 3) text.insert(k - 3, 1, ',');
  return text;
}

// The shortest text that shows the value in `width` places: the whole number,
// else fixed with the decimals the width leaves, else the exponent form; an
// empty text when none fits.
void best_into(NumberText& t, double value, int32_t width) {
  if (value == 0) return t.assign("0");
  const int32_t sign = std::signbit(value) ? 1 : 0;
  if (value == std::trunc(value) && std::fabs(value) < kExactIntegers) {
    fixed_into(t, value, 0);
    if (t.length <= width) return;
  }
  const int32_t decimals = width - sign > 0 ? zpfmt(value, width - sign) : -1;
  if (decimals >= 0) {
    fixed_trimmed_into(t, value, decimals);
    if (t.view() != "0" && t.length <= width) return;
  }
  for (int32_t d = std::clamp(width - sign - 6, 0, 14); d >= 0; --d) {
    exponent_into(t, value, d);
    trim(t);
    if (t.length <= width) return;
  }
  t.length = 0;
}

int32_t digit_count(uint64_t whole) {
  int32_t digits = 1;
  for (uint64_t next = 10; whole >= next && digits < 19; next *= 10) ++digits;
  return digits;
}

// The best form of a modest value written straight into its field: the same
// text best_into chooses (the whole number, else fixed with the decimals
// zpfmt leaves, trailing zeros dropped), rounded once in integers. False,
// with the field untouched, for everything it leaves to best_into: missing
// and non-finite values, scaled values too large to round in integers, and
// texts that would not fit or would show only "0".
bool best_direct(double value, int32_t width, char* field) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kDirectLimit) || width > kDirectField || fmtdigits::reference_in_use()) return false;
  const bool negative = value < 0;
  const int32_t room = width - (negative ? 1 : 0);
  auto whole = static_cast<uint64_t>(magnitude);
  int32_t decimals = 0;
  if (static_cast<double>(whole) != magnitude) {
    // Rounded to a whole number the value keeps these digits: one more only
    // when it rounds up to a power of ten, from an odd number, so ties too.
    const int32_t digits = digit_count(magnitude - static_cast<double>(whole) < 0.5 ? whole : whole + 1);
    if (digits > room) return false;
    decimals = std::max(0, std::min(room - digits - 1, kSignificant - digits));
    if (!fmtdigits::round_scaled(magnitude, decimals, &whole)) return false;
    for (; decimals > 0 && whole % 10 == 0; --decimals) whole /= 10;
    if (whole == 0) return false;
  }
  // The text ends a run of blanks, so one copy fills the whole field.
  char text[kDirectField];
  std::memset(text, ' ', sizeof text);
  char* const end = text + sizeof text;
  if (end - fmtdigits::scaled_text_before(negative, whole, decimals, end) > width) return false;
  std::memcpy(field, end - width, static_cast<size_t>(width));
  return true;
}

std::string hex_text(double value, int32_t width) {
  if (!(std::fabs(value) < 9.2e18)) return {};
  const auto bits = static_cast<uint64_t>(static_cast<int64_t>(std::trunc(value)));
  char all[17];
  std::snprintf(all, sizeof all, "%016llX", static_cast<unsigned long long>(bits));
  const int32_t keep = std::min(width, 16);
  const std::string dropped(all, static_cast<size_t>(16 - keep));
  const char fill = value < 0 ? 'F' : '0';
  if (dropped.find_first_not_of(fill) != std::string::npos) return {};
  if (value < 0 && keep < 16 && all[16 - keep] < '8') return {};
  return std::string(static_cast<size_t>(width - keep), '0') + std::string(all + 16 - keep);
}

std::string pvalue_text(double value, int32_t decimals) {
  if (value >= 0 && value < std::pow(10.0, -decimals))
    return decimals == 0 ? "<1" : "<." + std::string(static_cast<size_t>(decimals - 1), '0') + "1";
  return fixed_text(value, decimals);
}

std::string zero_padded(double value, int32_t width, int32_t decimals) {
  std::string text = fixed_text(value, decimals);
  const size_t digits = text[0] == '-' ? 1 : 0;
  if (size32(text.size()) < width)
    text.insert(digits, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

std::string dollar_text(double value, int32_t decimals) {
  std::string text = grouped(fixed_text(value, decimals));
  text.insert(text[0] == '-' ? 1 : 0, 1, '$');
  return text;
}

// The text of a number in one of the other styles, or "" when the style has
// none for it.
std::string number_text(FormatStyle style, double value, int32_t width, int32_t decimals) {
  switch (style) {
    case FormatStyle::exponent: return exponent_text(value, decimals < 0 ? std::max(width - 7, 0) : decimals);
    case FormatStyle::comma: return grouped(fixed_text(value, decimals));
    case FormatStyle::dollar: return dollar_text(value, decimals);
    case FormatStyle::percent: return fixed_text(value * 100, decimals) + "%";
    case FormatStyle::zeros: return zero_padded(value, width, decimals);
    case FormatStyle::hex: return hex_text(value, width);
    case FormatStyle::pvalue: return pvalue_text(value, decimals);
    case FormatStyle::datetime: return datetime_text(value, width);
    case FormatStyle::mdyampm: return mdyampm_text(value, width);
    case FormatStyle::date: return date_text(value, width);
    case FormatStyle::time: return time_text(value, width);
    case FormatStyle::sizekmg: return sizekmg_text(value, decimals);
    case FormatStyle::roman: return roman_text(value);
    case FormatStyle::words: return words_text(value);
    default: return {};
  }
}

bool has_decimals(FormatStyle style) {
  return style == FormatStyle::fixed || style == FormatStyle::comma || style == FormatStyle::dollar ||
         style == FormatStyle::percent || style == FormatStyle::zeros || style == FormatStyle::pvalue ||
         style == FormatStyle::sizekmg;
}

// The text of a number in any style into `t` (empty when the style has none
// for it): best and fixed directly, the rarer styles through their strings.
void number_into(NumberText& t, FormatStyle style, double value, int32_t width, int32_t decimals) {
  if (style == FormatStyle::best) return best_into(t, value, width);
  if (style == FormatStyle::fixed) return fixed_into(t, value, decimals);
  t.assign(number_text(style, value, width, decimals));
}

bool fits(const NumberText& t, int32_t width) { return t.length > 0 && t.length <= width; }

Status place(const NumberText& t, char* field, int32_t width, bool right) {
  if (!fits(t, width)) {
    std::memset(field, '*', static_cast<size_t>(width));
    return fmtst::no_fit;
  }
  std::memset(field, ' ', static_cast<size_t>(width));
  std::memcpy(field + (right ? width - t.length : 0), t.text, static_cast<size_t>(t.length));
  return 0;
}

// Missing and non-finite values need no style: true when `value` is one,
// with the text it shows (none for a non-finite value).
bool special_text(double value, NumberText* t) {
  t->length = 0;
  if (char c = host_missing_char(value)) {
    t->assign(std::string_view(&c, 1));
    return true;
  }
  return !std::isfinite(value);
}

// A number in the field: when it does not fit and the request asks to fit,
// fewer decimals, then the best form, are tried first.
Status write_number(FormatStyle style, double value, int32_t width, int32_t decimals, int32_t flags, char* field) {
  if (style == FormatStyle::best && best_direct(value, width, field)) return 0;
  NumberText t;
  if (special_text(value, &t)) return place(t, field, width, true);
  number_into(t, style, value, width, decimals);
  if (!fits(t, width) && (flags & fmtreq::fit)) {
    for (int32_t d = decimals - 1; has_decimals(style) && d >= 0 && !fits(t, width); --d)
      number_into(t, style, value, width, d);
    if (!fits(t, width) && style != FormatStyle::hex) best_into(t, value, width);
  }
  return place(t, field, width, true);
}

// Fixed with at most `decimals` decimals: trailing zeros are dropped.
Status write_trimmed(double value, int32_t width, int32_t decimals, int32_t flags, char* field) {
  NumberText t;
  if (special_text(value, &t)) return place(t, field, width, true);
  fixed_trimmed_into(t, value, decimals);
  if (!fits(t, width) && (flags & fmtreq::fit)) best_into(t, value, width);
  return place(t, field, width, true);
}

Status write_text(FormatStyle style, const char* text, int32_t length, int32_t width, char* field) {
  std::string s;
  if (style == FormatStyle::char_hex) {
    s.resize(static_cast<size_t>(width));
    s.resize(static_cast<size_t>(wzfmhc(text, length, s.data(), width)));
  } else {
    s.assign(text ? text : "", static_cast<size_t>(std::min(length, width)));
    if (style == FormatStyle::upcase)
      for (char& c : s) c = static_cast<char>(host_anchor()->upper[static_cast<uint8_t>(c)]);
  }
  std::memset(field, ' ', static_cast<size_t>(width));
  std::memcpy(field, s.data(), s.size());
  return 0;
}

Status check_request(const FormatRequest* r) {
  if (!r || !r->out || r->out_length < 1) return fmtst::bad_request;
  if (!r->value && r->value_length != 0) return fmtst::bad_request;
  return 0;
}

double read_double(const FormatRequest* r) {
  double v = 0;
  std::memcpy(&v, r->value, sizeof v);
  return v;
}

// The form a zfmt code without a format handle stands for.
FormatStyle code_style(int32_t code, int32_t* decimals) {
  if (code < 0) {
    *decimals = std::min(-code, kMostExponentDecimals);
    return FormatStyle::exponent;
  }
  *decimals = code;
  if (code <= kMostFixedDecimals) return FormatStyle::fixed;
  if (code >= 70 && code <= 79) {
    *decimals = code - 70;
    return FormatStyle::comma;
  }
  return FormatStyle::best;
}

// Reads sign, digits, point and exponent from text[i]; the position after them, or -1.
int32_t number_end(const char* text, int32_t i, int32_t length) {
  auto digits = [&](int32_t at) {
    int32_t k = at;
    while (k < length && text[k] >= '0' && text[k] <= '9') ++k;
    return k;
  };
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  int32_t k = digits(i);
  int32_t count = k - i;
  if (k < length && text[k] == '.') {
    int32_t f = digits(k + 1);
    count += f - k - 1;
    k = f;
  }
  if (count == 0) return -1;
  if (k < length && (text[k] == 'E' || text[k] == 'e')) {
    int32_t e = k + 1;
    if (e < length && (text[e] == '+' || text[e] == '-')) ++e;
    int32_t end = digits(e);
    if (end == e) return -1;
    k = end;
  }
  return k;
}
}  // namespace

Status xffmt(int64_t handle, FormatRequest* request) {
  const HostFormat* f = host_format(handle);
  if (!f) return fmtst::bad_handle;
  if (Status s = check_request(request)) return s;
  request->written = 0;
  const int32_t width = request->width > 0 ? request->width : f->default_width;
  if (width < f->min_width || width > f->max_width || width > request->out_length) return fmtst::bad_width;
  Status s = 0;
  if (f->kind == fmtkind::numeric) {
    if (request->value_length != 8) return fmtst::wrong_value;
    const int32_t d = request->decimals < 0 ? f->default_decimals : std::min<int32_t>(request->decimals, f->max_decimals);
    s = write_number(f->style, read_double(request), width, d, request->flags, request->out);
  } else {
    if (request->value_length < 0) return fmtst::wrong_value;
    s = write_text(f->style, static_cast<const char*>(request->value), request->value_length, width, request->out);
  }
  request->written = width;
  return s;
}

Status zfmt(FormatRequest* request) {
  if (Status s = check_request(request)) return s;
  request->written = 0;
  const int32_t code = request->decimals;
  if (code >= 100) {
    FormatRequest inner = *request;
    inner.decimals = code % 100;
    Status s = xffmt(code / 100 * 100, &inner);
    request->written = inner.written;
    return s;
  }
  const int32_t width = request->width;
  if (width < 1 || width > request->out_length) return fmtst::bad_width;
  if (request->value_length != 8) return fmtst::wrong_value;
  const double value = read_double(request);
  Status s = 0;
  if (code >= 80 && code <= 89) {
    s = write_trimmed(value, width, code - 80, request->flags, request->out);
  } else {
    int32_t decimals = 0;
    const FormatStyle style = code_style(code, &decimals);
    s = write_number(style, value, width, decimals, request->flags, request->out);
  }
  request->written = width;
  return s;
}

int32_t zfmtw(double value, int32_t width, int32_t code) {
  const int32_t form = code >= 100 ? code % 100 : code;
  if (form < 70 || form > 79 || !std::isfinite(value) || host_missing_char(value)) return width;
  std::string text = fixed_text(std::fabs(value), form - 70);
  size_t digits = text.find('.');
  if (digits == std::string::npos) digits = text.size();
  return width + static_cast<int32_t>(digits > 0 ? (digits - 1) / 3 : 0);
}

int32_t wzfmhc(const void* data, int32_t count, char* out, int32_t out_length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (!data || !out || count <= 0 || out_length < 2) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  const int32_t pairs = std::min(count, out_length / 2);
  for (int32_t k = 0; k < pairs; ++k) {
    out[2 * k] = kDigits[p[k] >> 4];
    out[2 * k + 1] = kDigits[p[k] & 0xF];
  }
  return 2 * pairs;
}

Status xfxin(const char* text, int32_t length, int32_t, int32_t, double* out) {
  if (!out) return fmtst::bad_request;
  *out = host_missing_value('.');
  if (!text || length <= 0) return 0;
  int32_t i = 0, end = length;
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  if (i == end) return 0;
  // "." alone, or "." and a letter or "_", is a missing value.
  if (text[i] == '.' && end - i <= 2) {
    const auto c = static_cast<uint8_t>(end - i == 2 ? text[i + 1] : '.');
    const bool letter = (host_anchor()->char_class[c] & (charclass::upper | charclass::lower)) != 0;
    if (c == '.' || c == '_' || letter) {
      *out = host_missing_value(static_cast<char>(host_anchor()->upper[c]));
      return 0;
    }
  }
  if (number_end(text, i, end) != end) return fmtst::not_a_number;
  const std::string number(text + i, static_cast<size_t>(end - i));
  *out = std::strtod(number.c_str(), nullptr);
  return 0;
}

double host_missing_value(char which) {
  const char* at = which ? std::strchr(kMissingChars, which) : nullptr;
  const auto index = static_cast<uint64_t>(at ? at - kMissingChars : 2);
  const uint64_t third = (0x100 - index) & 0xFF;
  return std::bit_cast<double>(0xFFFF000000000000ull | (third << 40));
}

char host_missing_char(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  if ((bits >> 48) != 0xFFFF) return 0;
  const auto index = static_cast<uint32_t>((0x100 - ((bits >> 40) & 0xFF)) & 0xFF);
  return index < sizeof kMissingChars - 1 ? kMissingChars[index] : '.';
}
