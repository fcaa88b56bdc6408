/*
 * Checks that narrow_size either passes a 64-bit size on as an int32_t or refuses it, leaving zero
 * and a status that carries the size and its field's name. The status is written to a captured log
 * to read those substitutions.
 */
#include "host/core/narrowing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/core/ids.h"
#include "host/core/log.h"

namespace {

// What xprrlog writes for a status, with the substitutions its maker set.
std::string reported(Status s) {
  std::string log;
  // The capture points at a local string, so it has to end before the return.
  host_log_capture(&log);
  xprrlog(0, s);
  host_log_capture(nullptr);
  return log;
}

TEST(Narrowing, SizesUpToInt32MaxPassAndLargerOnesNameTheirItem) {
  int32_t out = -1;
  EXPECT_EQ(narrow_size(0, attr::raw_text_length, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(narrow_size(uint64_t{INT32_MAX}, attr::raw_text_length, &out), 0);
  EXPECT_EQ(out, INT32_MAX);

  const Status s = narrow_size(uint64_t{INT32_MAX} + 1, attr::raw_text_length, &out);
  EXPECT_TRUE(status_is(s, st::size_too_large));
  EXPECT_EQ(out, 0) << "nothing wrapped is handed back";
  const std::string log = reported(s);
  EXPECT_NE(log.find("The size 2147483648 is too large for the raw_text_length item."), std::string::npos) << log;
}

TEST(Narrowing, AFieldWithoutAnItemIsNamedByItsCaller) {
  int32_t out = 7;
  // The low 32 bits of this size are all zero, so a plain cast would give 0 too; only the status
  // tells them apart.
  const Status s = narrow_size(uint64_t{1} << 40, "a title's text", &out);
  EXPECT_TRUE(status_is(s, st::size_too_large));
  EXPECT_EQ(out, 0);
  const std::string log = reported(s);
  EXPECT_NE(log.find("The size 1099511627776 is too large for a title's text."), std::string::npos) << log;
}

}  // namespace
