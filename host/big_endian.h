// Big-endian loads and stores at any address: every stored record is written
// most significant byte first, whatever this machine's order.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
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

}  // namespace be
