// Big-endian loads and stores at any address: every stored record is written
// most significant byte first, whatever this machine's order.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace be {

inline uint16_t to_big(uint16_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap16(v);
  return v;
}
inline uint32_t to_big(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(v);
  return v;
}
inline uint64_t to_big(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  return v;
}

inline uint16_t load16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return to_big(v);
}
inline uint32_t load32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return to_big(v);
}
inline uint64_t load64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return to_big(v);
}
inline double load_double(const void* p) { return std::bit_cast<double>(load64(p)); }

inline void store16(void* p, uint16_t v) {
  v = to_big(v);
  std::memcpy(p, &v, 2);
}
inline void store32(void* p, uint32_t v) {
  v = to_big(v);
  std::memcpy(p, &v, 4);
}
inline void store64(void* p, uint64_t v) {
  v = to_big(v);
  std::memcpy(p, &v, 8);
}
inline void store_double(void* p, double v) { store64(p, std::bit_cast<uint64_t>(v)); }

// Appends n bytes to a growing record. Resize and copy rather than insert:
// GCC 12 at -O2 and above misreads a vector insert right after a push_back.
inline void append_bytes(std::vector<uint8_t>& out, const void* p, size_t n) {
  if (n == 0) return;
  const size_t at = out.size();
  out.resize(at + n);
  std::memcpy(out.data() + at, p, n);
}

// A record built value by value, big-endian and unaligned. An int16 outside
// its range is stored as the nearest value it can hold; a counted text is its
// length as int16, then its bytes.
struct Record {
  std::vector<uint8_t> b;
  Record& byte(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Record& i16(int32_t v) {
    uint8_t t[2];
    store16(t, static_cast<uint16_t>(std::clamp(v, -32768, 32767)));
    append_bytes(b, t, 2);
    return *this;
  }
  Record& dbl(double v) {
    uint8_t t[8];
    store_double(t, v);
    append_bytes(b, t, 8);
    return *this;
  }
  Record& text(std::string_view s) {
    append_bytes(b, s.data(), s.size());
    return *this;
  }
  Record& counted(std::string_view s) {
    return i16(static_cast<int32_t>(std::min(s.size(), size_t{0x7FFFFFFF}))).text(s);
  }
  Record& add(const Record& r) {
    append_bytes(b, r.b.data(), r.b.size());
    return *this;
  }
};

}  // namespace be
