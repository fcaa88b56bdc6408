// Reading one escape command (escape_reader.h).
#include "destinations/generic/engine/escape_reader.h"

#include <cctype>

// Reads one escape command in a single forward scan; ok stays false on each early return. A number
// -1.25 before the command gives number -1, fraction 25 and fraction_digits 2.
EscapeCommand read_escape(const char* p, const char* end) {
  EscapeCommand c{false, false, 0, 0, 0, 0, p};
  const char* q = p + 1;
  if (q < end && (std::isdigit(static_cast<unsigned char>(*q)) || *q == '-')) {
    const bool negative = *q == '-';
    if (negative) ++q;
    int64_t value = 0;
    int32_t digits = 0;
    for (; q < end && std::isdigit(static_cast<unsigned char>(*q)); ++q, ++digits) {
      value = value * 10 + (*q - '0');
      // Stopping here keeps the 64-bit value from overflowing and lets either sign fit 32 bits.
      if (value > 2147483647) return c;
    }
    if (digits == 0) return c;
    if (q < end && *q == '.') {
      for (++q; q < end && std::isdigit(static_cast<unsigned char>(*q)); ++q) {
        // Eighteen digits still fit the 64-bit fraction.
        if (c.fraction_digits >= 18) return c;
        c.fraction = c.fraction * 10 + (*q - '0');
        ++c.fraction_digits;
      }
    }
    c.has_number = true;
    c.number = static_cast<int32_t>(negative ? -value : value);
  }
  if (q >= end) return c;
  c.command = *q;
  c.after = q + 1;
  c.ok = true;
  return c;
}

// Bytes from 0x80 up and the blank are refused.
bool escape_printable(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x80 && (std::isalnum(u) || std::ispunct(u) || std::iscntrl(u));
}
