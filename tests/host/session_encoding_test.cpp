// The session's encoding record: UTF-8 from the start, the class of whichever
// encoding is made the session's, and conversions that take the session's
// encoding when none is named.
#include <gtest/gtest.h>

#include <string>

#include "host/core/anchor.h"
#include "host/core/encodings.h"
#include "host/services/text_services.h"

namespace {

class SessionEncoding : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(host_session_encoding_set(enccode::utf8), 0); }
};

TEST_F(SessionEncoding, StartsAsUtf8InMultiByteMode) {
  const EncodingRecord* record = host_anchor()->encoding;
  EXPECT_EQ(wztxdyol(), enccode::utf8);
  EXPECT_EQ(record->mode & 0xFF, encclass::utf8);
  EXPECT_FALSE(encclass::double_byte(record->mode));
}

TEST_F(SessionEncoding, RecordTakesTheEncodingsClass) {
  const struct {
    int32_t code;
    Status status;
    int32_t kind;  // afterwards
    uint32_t mode;
  } cases[] = {
      {3, 0, 3, encclass::single_byte},  // ISO-8859-1
      {15, 0, 15, 1},                    // Shift_JIS: double-byte
      {23, 0, 23, 4},                    // EUC-KR
      {20, 0, 20, encclass::utf8},
      {24, encst::unknown, 20, encclass::utf8},  // UTF-16 is no session encoding
      {19, encst::unknown, 20, encclass::utf8},
      {99, encst::unknown, 20, encclass::utf8},
      {0, encst::unknown, 20, encclass::utf8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_session_encoding_set(c.code), c.status) << c.code;
    EXPECT_EQ(wztxdyol(), c.kind) << c.code;
    EXPECT_EQ(host_anchor()->encoding->mode, c.mode) << c.code;
    host_session_encoding_set(enccode::utf8);
  }
}

// Text in the session's encoding converts from it when no encoding is named.
TEST_F(SessionEncoding, ConversionsStartFromTheSessionsEncoding) {
  const std::string e_acute_utf8 = "\xC3\xA9";
  char out[8];
  int32_t length = sizeof out;
  ASSERT_EQ(wztxcod(enccode::none, 3, e_acute_utf8.data(), 2, out, &length), 0);
  EXPECT_EQ(std::string(out, static_cast<size_t>(length)), "\xE9");

  ASSERT_EQ(host_session_encoding_set(3), 0);
  length = sizeof out;
  ASSERT_EQ(wztxcod(enccode::none, enccode::utf8, "\xE9", 1, out, &length), 0);
  EXPECT_EQ(std::string(out, static_cast<size_t>(length)), e_acute_utf8);
}

}  // namespace
