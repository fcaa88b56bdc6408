// The value writers of the format language: one integer, double or text into
// the room left in the output. Each writes at most `room` bytes and answers
// the length written.
//
// The letters `fmtstr` takes: S and B copy the text with every "%" doubled (for
// output that is expanded again or read by the host's message printer); K
// copies it as it is (the text may already lie at `out`); V writes it as a
// name; U takes a counted text record (34 bytes, or 258 for the long record,
// which is written as a name); Y takes a name record and `width` chooses its
// parts. A character format applies to S, B and K.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/core/anchor.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/strings/quote_me.h"
#include "yol/strings/string_format_values.h"

namespace strfmt {
namespace {
constexpr int32_t kDefaultWidth = 12;
constexpr int32_t kLongestInteger = 20;  // "-9223372036854775808"
constexpr int32_t kLongestNumber = 32;
constexpr int32_t kDefaultDecimals = 2;
constexpr int32_t kBestCode = 99;
constexpr int32_t kLargestFixedDecimals = 32;

// Y: the parts of a name record.
constexpr int32_t kNameRecordSize = 80;
constexpr int32_t kLibraryAt = 0, kLibrarySize = 8;
constexpr int32_t kMemberLengthAt = 32, kMemberAt = 34, kMemberSize = 32;
constexpr int32_t kTypeAt = 66, kTypeSize = 8;
// U: a counted text record: int16 length, then 32 characters (256 with L).
constexpr int32_t kLongCountedRecord = 258;

// The field of a number: no width is 12 columns, a negative width its absolute
// value; both left-justify. False when the field is not 1 to 32 columns.
bool number_field(int32_t* width, int32_t room, bool* left, int32_t* length) {
  *left = *width == kNotGiven || *width < 0;
  if (*width == kNotGiven) *width = kDefaultWidth;
  if (*width < 0) *width = *width == INT32_MIN ? INT32_MAX : -*width;
  *length = std::min(*width, room);
  return *length >= 1 && *length <= kLongestNumber;
}

int32_t justified(char* out, int32_t length, bool left) {
  if (!left) return length;
  int32_t n = 0;
  wzstjls(out, length, 'L', &n, nullptr);
  return n;
}

FormatRequest request_for(const double* value, char* out, int32_t width, int32_t print_flag) {
  FormatRequest r;
  r.width = width;
  r.value = value;
  r.value_length = sizeof(double);
  r.out = out;
  r.out_length = width;
  r.context = host_current_context();
  r.flags = print_flag ? 0 : fmtreq::fit;
  return r;
}

bool has_format(const FormatRef* f) { return f && f->handle >= 0; }

// Best form in the field (a value whose digits do not fit).
void best_form(int64_t value, char* out, int32_t length, int32_t print_flag) {
  const auto v = static_cast<double>(value);
  FormatRequest r = request_for(&v, out, length, print_flag);
  r.decimals = kBestCode;
  zfmt(&r);
}

// Decimals codes 70..79 and 80..89 keep their tens; the limit caps the units.
int32_t limited_decimals(int32_t decimals, int32_t limit) {
  if (limit < 0) return decimals;
  if (decimals <= kLargestFixedDecimals) return std::min(decimals, limit);
  if (decimals >= 70 && decimals <= 89) return decimals / 10 * 10 + std::min(decimals % 10, limit);
  return decimals;
}

std::string doubled_percents(const char* text, int32_t length) {
  std::string s;
  for (int32_t i = 0; i < length; ++i) {
    s += text[i];
    if (text[i] == '%') s += '%';
  }
  return s;
}

// A name: trailing blanks removed; quoted as a name literal when it is not a
// valid name and more than two columns are left.
std::string name_form(const char* text, int32_t length, int32_t room) {
  length = wzstrip(text, length);
  std::string s(text, static_cast<size_t>(length));
  if (length == 0 || room <= 2 || is_valid_name(text, length)) return s;
  s.resize(static_cast<size_t>(2 * length + 3));
  const int32_t n = quote_me(s.data(), length, quote_kind::name_literal, 0, size32(s.size()));
  s.resize(n > 0 ? static_cast<size_t>(n) : static_cast<size_t>(length));
  return s;
}

// Bytes up to the first blank or zero byte.
std::string word_at(const char* record, int32_t at, int32_t size) {
  int32_t n = 0;
  while (n < size && record[at + n] != ' ' && record[at + n] != 0) ++n;
  return std::string(record + at, static_cast<size_t>(n));
}

// Y: the parts chosen by the selector, joined by "."; empty parts are left out.
std::string compound_name(const char* record, int32_t selector, int32_t room) {
  static constexpr uint8_t kParts[] = {0, 1, 2, 3, 4, 7, 6, 7};  // bit 1 library, 2 member, 4 type
  if (selector < 1 || selector > 7) return {};
  int16_t member_length = 0;
  std::memcpy(&member_length, record + kMemberLengthAt, sizeof member_length);
  member_length = std::clamp<int16_t>(member_length, 0, kMemberSize);
  std::string name;
  auto join = [&](const std::string& part) {
    if (part.empty() || size32(name.size()) >= room) return;
    if (!name.empty()) name += '.';
    name += part;
  };
  const uint8_t parts = kParts[selector];
  if (parts & 1) join(word_at(record, kLibraryAt, kLibrarySize));
  if (parts & 2) join(name_form(record + kMemberAt, member_length, room - size32(name.size())));
  if (parts & 4) join(word_at(record, kTypeAt, kTypeSize));
  return name;
}

// The characters of a counted text record: int16 length, then the characters.
std::string counted_text(const char* record, int32_t length) {
  int16_t n = 0;
  if (length >= 2) std::memcpy(&n, record, sizeof n);
  const int32_t most = std::max(length - 2, 0);
  return std::string(record + 2, static_cast<size_t>(std::clamp<int32_t>(n, 0, most)));
}

// A text through a character format, in a field of `width` columns.
std::string formatted_text(const char* text, int32_t length, int32_t width, const FormatRef* format) {
  if (width <= 0) return {};
  std::string field(static_cast<size_t>(width), ' ');
  FormatRequest r;
  r.width = width;
  r.value = text;
  r.value_length = length;
  r.out = field.data();
  r.out_length = width;
  r.context = host_current_context();
  Status s = xffmt(format->handle, &r);
  if (failed(s)) xprrlog(0, s);
  field.resize(static_cast<size_t>(std::clamp(r.written, 0, width)));
  return field;
}
}  // namespace

bool is_letter(char c) {
  return (host_anchor()->char_class[static_cast<uint8_t>(c)] & (charclass::upper | charclass::lower)) != 0;
}

bool is_valid_name(const char* text, int32_t length) {
  if (length <= 0 || !(is_letter(text[0]) || text[0] == '_')) return false;
  for (int32_t i = 1; i < length; ++i) {
    const bool digit = (host_anchor()->char_class[static_cast<uint8_t>(text[i])] & charclass::digit) != 0;
    if (!is_letter(text[i]) && !digit && text[i] != '_') return false;
  }
  return true;
}

int32_t decimals_limit_of(const StringManagerData* m) { return m && m->session ? m->session->decimals_limit : -1; }

int32_t print_flag_of(const StringManagerData* m) {
  return m && m->options && (*m->options & sessopt::rbest) ? 1 : 0;
}

int32_t fmthex(int64_t value, int32_t bytes, char* out, int32_t width, int32_t room) {
  if (!out || room <= 0 || (bytes != 4 && bytes != 8)) return 0;
  const int32_t digits = 2 * bytes;
  if (width == kNotGiven) width = -digits;
  bool left = false;
  int32_t length = 0;
  if (!number_field(&width, room, &left, &length)) return 0;
  if (length < digits) {
    std::memset(out, '*', static_cast<size_t>(length));
    return length;
  }
  uint8_t big_endian[8];
  for (int32_t k = 0; k < bytes; ++k)
    big_endian[k] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (bytes - 1 - k)));
  std::memset(out, ' ', static_cast<size_t>(length - digits));
  wzfmhc(big_endian, bytes, out + length - digits, digits);
  return justified(out, length, left);
}

int32_t fmtint(int64_t value, char* out, int32_t width, int32_t decimals, char letter, int32_t room,
               const FormatRef* format, int32_t print_flag) {
  if (!out || room <= 0) return 0;
  const bool plain = !has_format(format) && (decimals == kNotGiven || decimals < 100);
  if (upper_char(letter) == 'X' && plain) return fmthex(value, 8, out, width, room);
  // Without a width the digits are written whole, however many there are.
  if ((upper_char(letter) == 'D' || upper_char(letter) == 'I') && plain && width == kNotGiven) width = -kLongestInteger;
  bool left = false;
  int32_t length = 0;
  if (!number_field(&width, room, &left, &length)) return 0;
  if (has_format(format) || decimals >= 100) {
    const auto v = static_cast<double>(value);
    if (!has_format(format) && decimals % 100 >= 70 && decimals % 100 <= 79)
      length = std::min({zfmtw(v, length, decimals), room, kLongestNumber});
    FormatRequest r = request_for(&v, out, length, print_flag);
    Status s = 0;
    if (has_format(format)) {
      r.decimals = decimals >= 100 ? decimals % 100 : decimals == kNotGiven ? -1 : decimals;
      s = xffmt(format->handle, &r);
    } else {
      r.decimals = decimals;
      s = zfmt(&r);
    }
    if (failed(s)) return 0;
  } else if (upper_char(letter) == 'C') {
    std::memset(out, ' ', static_cast<size_t>(length));
    out[length - 1] = static_cast<char>(value & 0xFF);
  } else if (failed(wzclchr(value, out, length))) {
    best_form(value, out, length, print_flag);
  }
  return justified(out, length, left);
}

int32_t fmtdbl(double value, char* out, int32_t width, int32_t decimals, int32_t room, const FormatRef* format,
               int32_t print_flag, int32_t decimals_limit) {
  if (!out || room <= 0) return 0;
  bool left = false;
  int32_t length = 0;
  if (!number_field(&width, room, &left, &length)) return 0;
  std::memset(out, ' ', static_cast<size_t>(length));
  if (decimals == kNotGiven) decimals = kDefaultDecimals;
  int32_t code = 0;
  if (decimals >= 100) {
    code = decimals / 100 * 100;
    decimals %= 100;
  }
  if (decimals >= 70 && decimals <= 79) length = std::min({zfmtw(value, length, decimals), room, kLongestNumber});
  decimals = limited_decimals(decimals, decimals_limit);
  FormatRequest r = request_for(&value, out, length, print_flag);
  Status s = 0;
  if (has_format(format)) {
    r.decimals = decimals >= 0 && decimals <= kLargestFixedDecimals ? decimals : -1;
    s = xffmt(format->handle, &r);
  } else {
    r.decimals = code + decimals;
    s = zfmt(&r);
  }
  if (failed(s)) return 0;
  return justified(out, length, left);
}

int32_t fmtstr(const char* text, int32_t length, char* out, int32_t width, char letter, int32_t room,
               const FormatRef* format) {
  if (!out || room <= 0) return 0;
  if (!text || length < 0) length = 0;
  const char kind = upper_char(letter);
  if (kind == 'Y') {
    if (length < kNameRecordSize) return 0;
    const std::string name = compound_name(text, width, room);
    const auto n = std::min(size32(name.size()), room);
    std::memcpy(out, name.data(), static_cast<size_t>(n));
    return n;
  }
  std::string body;
  if (kind == 'U')
    body = counted_text(text, length);
  else if (kind == 'V')
    body = name_form(text, length, room);
  else
    body.assign(text ? text : "", static_cast<size_t>(length));
  if (kind == 'U' && length >= kLongCountedRecord) body = name_form(body.data(), size32(body.size()), room);
  // The width limits the characters taken (no padding); a negative width also
  // right-aligns them in |width| columns. Doubled "%" signs count once.
  const bool given = width != kNotGiven;
  const auto columns = static_cast<int32_t>(
      given ? std::min<int64_t>(std::abs(int64_t{width}), INT32_MAX) : static_cast<int64_t>(body.size()));
  if (has_format(format) && format->character && (kind == 'S' || kind == 'B' || kind == 'K'))
    body = formatted_text(body.data(), size32(body.size()), std::min(columns, room), format);
  const int32_t taken = std::min(size32(body.size()), columns);
  body.resize(static_cast<size_t>(taken));
  if (kind == 'S' || kind == 'B') body = doubled_percents(body.data(), taken);
  const int32_t pad = given && width < 0 ? std::clamp(columns - taken, 0, room) : 0;
  const int32_t n = std::min(size32(body.size()), room - pad);
  std::memmove(out + pad, body.data(), static_cast<size_t>(n));
  if (pad > 0) std::memset(out, ' ', static_cast<size_t>(pad));
  return pad + n;
}

}  // namespace strfmt
