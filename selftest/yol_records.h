// The fixed records the format language reads by address: a counted text
// (an int16 length, then 32 or 256 characters) and a data-set name record.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

template <size_t N>
struct CountedRecord {
  std::array<char, 2 + N> bytes{};
};
using CountedField = CountedRecord<32>;
using LongCountedField = CountedRecord<256>;

template <size_t N>
CountedRecord<N> counted_of(std::string_view text) {
  CountedRecord<N> r;
  const auto length = static_cast<int16_t>(std::min(text.size(), N));
  std::memcpy(r.bytes.data(), &length, sizeof length);
  std::memcpy(r.bytes.data() + 2, text.data(), static_cast<size_t>(length));
  return r;
}
inline CountedField counted_text(std::string_view text) { return counted_of<32>(text); }
inline LongCountedField long_counted_text(std::string_view text) { return counted_of<256>(text); }

// Library (8, blank-padded) at 0, the member's length at 32, the member (32)
// at 34, the member type (8) at 66.
struct NameRecord {
  std::array<char, 80> bytes{};
};
inline NameRecord name_record(std::string_view library, std::string_view member, std::string_view type) {
  NameRecord r;
  r.bytes.fill(' ');
  std::memcpy(r.bytes.data(), library.data(), std::min<size_t>(library.size(), 8));
  const auto length = static_cast<int16_t>(std::min<size_t>(member.size(), 32));
  std::memcpy(r.bytes.data() + 32, &length, sizeof length);
  std::memcpy(r.bytes.data() + 34, member.data(), static_cast<size_t>(length));
  std::memcpy(r.bytes.data() + 66, type.data(), std::min<size_t>(type.size(), 8));
  return r;
}
