// The directive grammar of the format language, shared by the expander and by
// argument numbering: a directive is "%", then elements, then its conversion.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "yol/strings/string_format.h"

namespace strfmt {

constexpr int32_t kMaxElements = 8;      // "*", "$" and "&" in one directive
constexpr int32_t kMaxNumber = 9999;     // "#n"
constexpr int32_t kMaxDigits = 1000000;  // widths and decimals saturate here

// Argument kinds, as descriptors and records name them.
namespace kind {
constexpr int16_t none = 0;
constexpr int16_t i32 = 3;
constexpr int16_t i64 = 4;
constexpr int16_t dbl = 5;
constexpr int16_t pointer = 17;
constexpr int16_t address = 20;
constexpr int16_t binary = -20;
constexpr int16_t handle = 66;
}  // namespace kind

enum class Element : uint8_t { width, decimals, spec };

struct Directive {
  int32_t start = 0;
  int32_t end = 0;    // after its last character
  char letter = 0;    // upper-cased conversion, '%' or '(' (named reference); 0: cannot be expanded
  char last = 0;      // its last character as written
  int32_t number = 0;
  bool minus = false, plus = false, is_long = false, at = false;
  int32_t width = kNotGiven, decimals = kNotGiven;
  Element elements[kMaxElements] = {};
  bool negated[kMaxElements] = {};
  int32_t element_count = 0;
  int32_t spec_at = -1, spec_length = 0;
  int32_t name_at = -1, name_length = 0;
  bool complete() const { return letter != 0; }
};

// Reads the directive whose "%" is at `at`. A directive that ends at a
// character outside the grammar, or runs off the text, is not complete.
Directive read_directive(const char* f, int32_t length, int32_t at);
// The kind of value a directive's conversion takes from a list (none for T, Z,
// "%" and named references); "@" makes it a pointer to that value.
int16_t value_kind(const Directive& d);
int16_t element_kind(Element e);
// Two kinds that may share one value (equal, or both integers).
bool compatible(int16_t a, int16_t b);
// The first "%" (the caller's position when it holds one), and the next from a position; -1 when none.
int32_t first_percent_of(const char* f, int32_t length, int32_t given);
int32_t next_percent(const char* f, int32_t length, int32_t from);
// One value of a list, read as its kind; 8 bytes (a double's bits, an address).
int64_t read_one(va_list* va, int16_t k);

template <class Fn>
void for_each_directive(const char* f, int32_t length, int32_t first, Fn fn) {
  for (int32_t p = first_percent_of(f, length, first); p >= 0;) {
    const Directive d = read_directive(f, length, p);
    fn(d);
    p = next_percent(f, length, d.end);
  }
}

}  // namespace strfmt
