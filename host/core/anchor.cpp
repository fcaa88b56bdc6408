#include "host/core/anchor.h"

#include <array>
#include <cstddef>

#include "host/core/process_pool.h"

namespace {
struct Tables {
  std::array<uint8_t, 256> upper{}, lower{}, cls{}, identity{};
  std::array<const uint8_t*, 7> translation{};
  Tables() {
    for (int c = 0; c < 256; ++c) {
      uint8_t u = static_cast<uint8_t>(c), l = static_cast<uint8_t>(c), k = 0;
      if (c >= 'a' && c <= 'z') { u = static_cast<uint8_t>(c - 32); k = charclass::lower; }
      if (c >= 'A' && c <= 'Z') { l = static_cast<uint8_t>(c + 32); k = charclass::upper; }
      if (c >= '0' && c <= '9') k = charclass::digit;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
        k = charclass::blank | charclass::word_end;
      if (c == 0 || c == ';' || c == ',' || c == '(' || c == ')' || c == '=') k |= charclass::word_end;
      upper[static_cast<std::size_t>(c)] = u;
      lower[static_cast<std::size_t>(c)] = l;
      cls[static_cast<std::size_t>(c)] = k;
      identity[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c);
    }
    // The numbered translation tables 0..4 (entries 2..6): 0 and 2 lower to
    // upper (the system's callers upper-case names through table 2), 1 upper
    // to lower, the others identity until a session loads its own.
    translation = {identity.data(), identity.data(), upper.data(), lower.data(),
                   upper.data(),    identity.data(), identity.data()};
  }
};

Tables& tables() {
  static Tables t;
  return t;
}
}  // namespace

GlobalAnchor* host_anchor() {
  // Every text of the host is UTF-8 (code 20), whose characters take one to
  // four bytes: the record says so from the start.
  static EncodingRecord encoding{encclass::utf8, 20};
  static GlobalAnchor anchor = [] {
    GlobalAnchor a{};
    a.upper = tables().upper.data();
    a.lower = tables().lower.data();
    a.char_class = tables().cls.data();
    a.encoding = &encoding;
    a.translation = tables().translation.data();
    a.global_pool = process_pool();
    return a;
  }();
  return &anchor;
}
