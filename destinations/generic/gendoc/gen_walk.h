// Walking the commands of a formatted string the way its reader does: a byte 3,
// an optional number, the command character; raw text ("R") skips the number
// of bytes it gives, so bytes inside raw text are never read as commands.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/escape_codes.h"

// The resolved-record slot that names the environment itself.
constexpr int32_t gen_record_self_slot() { return envslot::self; }

// Calls fn(letter, handle) for every reference ("S:" or "I:" and 16 digits).
template <class F>
void gen_walk_references(const char* t, int32_t n, F fn) {
  for (int32_t i = 0; i < n;) {
    if (t[i] != esc::introducer) {
      ++i;
      continue;
    }
    int32_t j = i + 1;
    int64_t number = 0;
    bool has_number = false;
    if (j < n && t[j] == '-') ++j;
    for (; j < n && t[j] >= '0' && t[j] <= '9'; ++j) {
      has_number = true;
      if (number < INT32_MAX) number = number * 10 + (t[j] - '0');
    }
    if (has_number && j < n && t[j] == '.')
      for (++j; j < n && t[j] >= '0' && t[j] <= '9';) ++j;
    if (j >= n) return;
    const char c = t[j];
    if (c == esc::raw_text && has_number && t[i + 1] != '-') {
      const int64_t next = j + 1 + number;
      i = next > n ? n : static_cast<int32_t>(next);
      continue;
    }
    uint64_t handle = 0;
    if (!has_number && (c == esc::environment || c == esc::image) && esc_reference_at(t + j, n - j, c) &&
        get_encoded(t + j + 2, &handle)) {
      fn(c, handle);
      i = j + 2 + esc::kDigits;
      continue;
    }
    i = j + 1;
  }
}
