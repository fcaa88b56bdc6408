// The stored bytes of a member as an item-store writer writes it: `write`
// fills the scratch member "scratch" of `dir`, which is read back whole.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/stores/itemstore.h"

namespace testing_support {

template <class Write>
std::vector<uint8_t> scratch_member_bytes(IsHandle dir, Write write) {
  IsHandle m = 0;
  EXPECT_EQ(xysopen(dir, &m, "scratch", 7, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
  EXPECT_EQ(write(m), 0);
  EXPECT_EQ(xysclos(m, 0), 0);
  OpenRecord r{};
  EXPECT_EQ(xysopen(dir, &m, "scratch", 7, nullptr, is_kind::member, is_access::read | is_access::whole, &r), 0);
  std::vector<uint8_t> bytes(r.buffer, r.buffer + r.length);
  xysclos(m, 1);
  return bytes;
}

}  // namespace testing_support
