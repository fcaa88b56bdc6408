/*
 * Checks the two ways of turning a double into text: yoleb64, which encodes its eight bytes, and
 * fmt_dbl, which applies a named format. Both get buffers filled beforehand or limited in size, to
 * show what is written and what is refused.
 */
#include "yol/formats/numeric_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/formats/format_names.h"
#include "host/core/tasks.h"
#include "hostcm/base64.h"

namespace {
TEST(NumericTexts, Yoleb64GivesTwelveCharactersOfTheBigEndianDouble) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "P/AAAAAAAAA="},   // 3F F0 00 00 00 00 00 00
      {0.0, "AAAAAAAAAAA="},
      {-2.5, "wAQAAAAAAAA="},  // C0 04 00 ...
  };
  for (auto [value, text] : cases) {
    char buffer[16];
    std::memset(buffer, '?', sizeof buffer);
    int32_t length = 0;
    EXPECT_EQ(yoleb64(value, buffer, 16, &length), 0);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(text) + "????");  // not terminated

    uint8_t bytes[13];
    int32_t count = 0;
    ASSERT_EQ(decode_base64(buffer, 12, bytes, 13, &count), 0);
    EXPECT_EQ(count, 8);
  }
  int32_t length;
  char small[16];
  std::memset(small, '?', sizeof small);
  // Eleven is one short of the 12 characters needed, so the call fails and leaves the buffer
  // untouched.
  EXPECT_EQ(yoleb64(1.0, small, 11, &length), -1);
  EXPECT_EQ(std::string(small, sizeof small), std::string(16, '?'));
}

// fmt_dbl is called with a host session open, begun and ended around each test.
class FmtDbl : public ::testing::Test {
 protected:
  void SetUp() override { session_ = host_session_begin("T"); }
  void TearDown() override { host_session_end(session_); }
  Session* session_ = nullptr;
};

TEST_F(FmtDbl, FormatsLeftJustifiedAndGivesTheTextLength) {
  char buffer[20];
  std::memset(buffer, 'z', sizeof buffer);
  // Goes in as the size of the buffer and comes back as the length of the text; the rest is filled
  // with blanks.
  int32_t length = 20;
  EXPECT_EQ(fmt_dbl(1234.5, 10, 2, 20, "COMMA", 5, buffer, &length), 0);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(std::string(buffer, 20), "1,234.50            ");
}

TEST_F(FmtDbl, UnknownFormatIsReturnedAndWidthIsBoundedByTheBuffer) {
  char buffer[8];
  int32_t length = 8;
  EXPECT_EQ(fmt_dbl(1.0, 8, 0, 8, "NOSUCHFMT", 9, buffer, &length), fmtst::not_found);
  length = 4;
  // A field wider than the buffer is refused by the formatter, never written.
  EXPECT_TRUE(failed(fmt_dbl(1.0, 8, 0, 8, "F", 1, buffer, &length)));
  EXPECT_EQ(length, 0);
}
}  // namespace
