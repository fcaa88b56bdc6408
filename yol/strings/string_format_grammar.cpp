// The directive grammar: reading directives, numbering the arguments of a
// variable argument list, and finding "%" at character boundaries.
#include "yol/strings/string_format_grammar.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/core/anchor.h"
#include "yol/strings/string_format_values.h"

namespace strfmt {
namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Steps past the whole digit run even once the value has saturated. Capping at each digit keeps
// the next multiplication by ten within int32. Without digits it returns 0, which orderargs takes
// as "no number given" after "#".
int32_t read_digits(const char* f, int32_t length, int32_t* i) {
  int32_t v = 0;
  for (; *i < length && is_digit(f[*i]); ++*i) v = std::min(v * 10 + (f[*i] - '0'), kMaxDigits);
  return v;
}

int32_t find(const char* f, int32_t from, int32_t length, std::string_view what) {
  const std::string_view text(f, static_cast<size_t>(length));
  const size_t at = text.find(what, static_cast<size_t>(from));
  return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

// strchr also matches the terminating null, so a zero byte has to be ruled out first.
bool is_value_letter(char c) { return c && std::strchr("DICXFEGSBVUYKQOP", c); }

Directive finish(Directive d, char letter, const char* f, int32_t end) {
  d.letter = letter;
  d.end = end;
  // A lone "%" at the end of the text has no last character and leaves this 0.
  d.last = end > d.start + 1 ? f[end - 1] : 0;
  return d;
}

// Multi-byte text: the length of the character that starts with this byte.
int32_t character_length(uint8_t lead) {
  // Continuation bytes and leads from 0xF8 up count as one byte, so a scan advances by at least
  // one on malformed text.
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}
}  // namespace

Directive read_directive(const char* f, int32_t length, int32_t at) {
  Directive d;
  d.start = at;
  bool point = false, negative = false;
  for (int32_t i = at + 1; i < length;) {
    const char c = f[i];
    if (c == '#') {
      ++i;
      d.number = std::min(read_digits(f, length, &i), kMaxNumber);
    } else if (c == '*' || c == '$' || c == '&') {
      // One element too many ends the directive as incomplete before the arrays would be overrun.
      if (d.element_count == kMaxElements) return finish(d, 0, f, i + 1);
      // The position relative to "." decides the meaning: "%*.*F" records a width, then decimals.
      d.elements[d.element_count] = c == '&' ? Element::spec : point ? Element::decimals : Element::width;
      // A pending minus is used up by the next width or decimals element, while "&" leaves it
      // pending.
      d.negated[d.element_count++] = negative && c != '&';
      if (c != '&') negative = false;
      ++i;
    } else if (c == '{' || (c == '/' && i + 1 < length && f[i + 1] == '*')) {
      const int32_t close = c == '{' ? find(f, i + 1, length, "}") : find(f, i + 2, length, "*/");
      if (close < 0) return finish(d, 0, f, length);
      if (c == '{') {
        d.spec_at = i + 1;
        d.spec_length = close - i - 1;
      }
      i = close + (c == '{' ? 1 : 2);
    } else if (c == '(') {
      const int32_t close = find(f, i + 1, length, ")");
      if (close < 0) return finish(d, 0, f, length);
      d.name_at = i + 1;
      d.name_length = close - i - 1;
      return finish(d, '(', f, close + 1);
    } else if (is_digit(c)) {
      // The sign covers one number only: "%-8.2F" gives width -8 and decimals 2, with `minus`
      // still set.
      const int32_t v = read_digits(f, length, &i) * (negative ? -1 : 1);
      negative = false;
      (point ? d.decimals : d.width) = v;
    } else if (c == '@' || c == '-' || c == '+' || c == ',' || c == '.') {
      d.at = d.at || c == '@';
      d.minus = d.minus || c == '-';
      negative = negative || c == '-';
      d.plus = d.plus || c == '+';
      point = point || c == '.';
      ++i;
    } else if (upper_char(c) == 'L') {
      d.is_long = true;
      ++i;
    } else {
      const char u = upper_char(c);
      // T, Z and "%" complete a directive without being value letters, so value_kind gives them no
      // argument.
      const bool known = c == '%' || is_value_letter(u) || u == 'T' || u == 'Z';
      return finish(d, known ? (c == '%' ? '%' : u) : 0, f, i + 1);
    }
  }
  return finish(d, 0, f, length);
}

int16_t value_kind(const Directive& d) {
  int16_t k = kind::none;
  switch (d.letter) {
    case 'D': case 'I': case 'C': case 'X': k = d.is_long ? kind::i64 : kind::i32; break;
    case 'F': case 'E': case 'G': k = kind::dbl; break;
    case 'S': case 'B': case 'V': case 'U': case 'Y': case 'O': case 'P': k = kind::address; break;
    case 'K': k = kind::handle; break;
    case 'Q': k = kind::i64; break;
    default: return kind::none;
  }
  return d.at ? kind::pointer : k;
}

int16_t element_kind(Element e) { return e == Element::spec ? kind::address : kind::i32; }

bool compatible(int16_t a, int16_t b) {
  auto integer = [](int16_t k) { return k == kind::i32 || k == kind::i64; };
  return a == b || (integer(a) && integer(b));
}

int32_t first_percent_of(const char* f, int32_t length, int32_t given) {
  if (given >= 0 && given < length && f[given] == '%') return given;
  return kstrpos(f, length, '%');
}

// Callers pass the end of the previous directive, so the second "%" of "%%" is not taken as a new
// start.
int32_t next_percent(const char* f, int32_t length, int32_t from) {
  if (from >= length) return -1;
  const int32_t p = kstrpos(f + from, length - from, '%');
  return p < 0 ? -1 : from + p;
}

// Takes the list by pointer so that each read advances the caller's list. The kind must match what
// was passed, as va_arg cannot check it.
int64_t read_one(va_list* va, int16_t k) {
  switch (k) {
    case kind::i32: return va_arg(*va, int);
    case kind::i64: return va_arg(*va, long long);
    case kind::dbl: {
      const double v = va_arg(*va, double);
      int64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      return bits;
    }
    default: return reinterpret_cast<intptr_t>(va_arg(*va, void*));
  }
}


// Works in two passes because a variable argument list can only be read forward: first every kind
// is noted, then values are read by ascending number. For "%#2D %#1S" the descriptors stay in text
// order, int then address, but the address is read first.
void orderargs(StringManagerData* m, const char* format, int32_t length, int32_t first_percent, int32_t* count,
               va_list* va) {
  if (count) *count = 0;
  if (!m || !format || length <= 0 || !va) return;
  ArgumentDescriptor* desc = m->descriptors;
  int32_t n = 0, previous = 0;
  auto note = [&](int16_t k, int32_t number) {
    number = std::min(number, kMaxNumber);
    // When the table is full, further entries are dropped while the numbering still moves on.
    if (n < kArgumentDescriptors) desc[n++] = {k, static_cast<int16_t>(number), 0};
    previous = number;
  };
  for_each_directive(format, length, first_percent, [&](const Directive& d) {
    if (!d.complete()) return;
    // Elements take their numbers before the value: in "%*D" the width is 1 and the value 2. After
    // an explicit "#5" the next unnumbered argument is 6.
    for (int32_t k = 0; k < d.element_count; ++k) note(element_kind(d.elements[k]), previous + 1);
    if (const int16_t k = value_kind(d); k != kind::none) note(k, d.number > 0 ? d.number : previous + 1);
  });
  // Numbers in turn: the first element of each number reads the next value;
  // the others with that number share it when their kinds agree.
  std::vector<int16_t> numbers;
  for (int32_t k = 0; k < n; ++k) numbers.push_back(desc[k].number);
  std::sort(numbers.begin(), numbers.end());
  // Only numbers that occur are read; a gap consumes nothing from the list.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (int16_t number : numbers) {
    int32_t reader = -1;
    for (int32_t k = 0; k < n; ++k) {
      if (desc[k].number != number) continue;
      if (reader < 0) {
        reader = k;
        desc[k].value = read_one(va, desc[k].kind);
      } else if (compatible(desc[k].kind, desc[reader].kind)) {
        desc[k].value = desc[reader].value;
      } else {
        // A second read would consume the value of the next number, so a conflicting entry is left
        // without one.
        desc[k].kind = kind::none;
      }
    }
  }
  if (count) *count = n;
}

int32_t kstrpos(const char* text, int32_t length, char byte) {
  if (!text || length <= 0) return -1;
  const EncodingRecord* encoding = host_anchor()->encoding;
  // With no encoding record or a zero low mode byte, each byte is a character and a plain search
  // will do.
  if (!encoding || (encoding->mode & 0xFF) == 0) {
    const void* hit = std::memchr(text, byte, static_cast<size_t>(length));
    return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - text) : -1;
  }
  // A byte inside a multi-byte character is passed over.
  for (int32_t i = 0; i < length; i += character_length(static_cast<uint8_t>(text[i])))
    if (text[i] == byte) return i;
  return -1;
}

}  // namespace strfmt
