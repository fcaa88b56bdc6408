// Quoting of a text, in place, for generated program code or as a name literal.
#pragma once
#include <cstdint>

namespace quote_kind {
constexpr int32_t macro = 1;         // double quotes; macro-quoted when it holds "&" or "%"
constexpr int32_t single = 2;        // single quotes
constexpr int32_t name_literal = 3;  // single quotes followed by "n"
}  // namespace quote_kind

// Quotes the first `count` characters of the `length` characters in `buffer`
// (all of them when `count` is 0 or `length`); the characters after them follow
// the closing characters unchanged. Answers the length up to and including the
// closing characters, or -1, leaving the buffer as it was, when an argument is
// invalid or the result would not fit in `capacity` bytes.
int32_t quote_me(char* buffer, int32_t length, int32_t kind, int32_t count, int32_t capacity);
