/*
 * Checks the base64 encoder and decoder against known pairs, exact buffer sizes and malformed
 * text. Two helpers run each call on a buffer filled with question marks and followed by guard
 * bytes, then return the result code with the bytes produced. Line mode, the decoder's leniency
 * and the agreement of the two lookup tables are tested apart.
 */
#include "hostcm/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/core/narrowing.h"

namespace {
struct Encoded {
  int32_t result;
  std::string text;
};

// Guard bytes after the size given: the whole buffer is checked, so that a
// write past the result or the size shows in every build.
constexpr size_t kGuard = 8;

// Runs one encoding and checks the whole buffer. A refused call must leave it untouched; a
// successful one may write only the text and, in line mode, a zero that length does not count.
Encoded encode(const std::string& bytes, int32_t line_mode, int32_t size = 200) {
  std::string buffer(static_cast<size_t>(size) + kGuard, '?');
  int32_t length = -1;
  int32_t r = encode_base64(bytes.data(), size32(bytes.size()), buffer.data(), size,
                            &length, line_mode);
  if (r != 0) {
    EXPECT_EQ(buffer, std::string(buffer.size(), '?'));
    return {r, std::string()};
  }
  const std::string text = buffer.substr(0, static_cast<size_t>(length));
  const std::string ending = line_mode != 0 ? std::string(1, '\0') : std::string();  // line mode ends with a zero
  EXPECT_EQ(buffer, text + ending + std::string(buffer.size() - text.size() - ending.size(), '?'));
  return {r, text};
}

struct Decoded {
  int32_t result;
  std::string bytes;
};

// Gives the decoder exactly the least room it accepts, 7 bytes for 4 characters. Bytes between the
// count and that size are not checked, only the guard after it.
Decoded decode(const std::string& text) {
  auto length = size32(text.size());
  const auto size = static_cast<size_t>(length / 4 * 3 + 4);
  std::string buffer(size + kGuard, '?');
  int32_t count = -1;
  int32_t r = decode_base64(text.data(), length, buffer.data(), static_cast<int32_t>(size), &count);
  EXPECT_EQ(buffer.substr(size), std::string(kGuard, '?'));  // nothing past the size given
  // count may still be -1 if the call failed early; without the max it would become a huge size.
  return {r, buffer.substr(0, static_cast<size_t>(std::max(count, 0)))};
}

TEST(Base64, EncodesTheStandardVectorsWithoutLineMode) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (auto [plain, coded] : vectors) {
    SCOPED_TRACE(plain);
    Encoded e = encode(plain, 0);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.text, coded);
    Decoded d = decode(coded);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.bytes, plain);
  }
  // These three bytes split into the values 62, 63, 62, 63, the last two letters of the alphabet,
  // which the vectors above never reach.
  Encoded high = encode(std::string("\xFB\xFF\xBF", 3), 0);
  EXPECT_EQ(high.text, "+/+/");
}

// 57 bytes give 76 characters, a line feed for the full line and another for the end: length 78,
// and 79 bytes of room with the zero.
TEST(Base64, LineModeBreaksEvery76CharactersAndEndsWithALineFeedAndZero) {
  std::string bytes(57, 'x');  // 19 groups: exactly one line
  std::vector<char> buffer(79, '?');
  int32_t length = 0;
  ASSERT_EQ(encode_base64(bytes.data(), 57, buffer.data(), 79, &length, 1), 0);
  EXPECT_EQ(length, 78);
  EXPECT_EQ(buffer[76], '\n');
  EXPECT_EQ(buffer[77], '\n');
  EXPECT_EQ(buffer[78], '\0');
  // One byte less of room than 4g + 4g/76 + 2 is refused, untouched.
  buffer.assign(79, '?');
  EXPECT_EQ(encode_base64(bytes.data(), 57, buffer.data(), 78, &length, 1), -1);
  EXPECT_EQ(buffer[0], '?');

  Encoded two = encode(std::string(60, 'x'), 1);
  EXPECT_EQ(two.text.size(), 82u);  // 76, LF, 4, LF
  EXPECT_EQ(two.text.substr(76), "\neHh4\n");
  EXPECT_EQ(decode(two.text).bytes, std::string(60, 'x'));

  // Exact fit: 4 characters, the line feed and the zero fill all 6 bytes.
  Encoded one = encode("abc", 1, 6);
  EXPECT_EQ(one.text, "YWJj\n");
}

TEST(Base64, EncoderRefusesMissingArgumentsAndSmallBuffers) {
  char buffer[8];
  int32_t length;
  EXPECT_EQ(encode_base64(nullptr, 0, buffer, 8, &length, 0), -1);
  EXPECT_EQ(encode_base64("a", 1, nullptr, 8, &length, 0), -1);
  EXPECT_EQ(encode_base64("a", 1, buffer, 8, nullptr, 0), -1);
  EXPECT_EQ(encode_base64("a", -1, buffer, 8, &length, 0), -1);
  // Four bytes need two groups, so 8 characters; without line mode no zero is added and 8 bytes
  // are enough.
  EXPECT_EQ(encode_base64("abcd", 4, buffer, 7, &length, 0), -1);
  EXPECT_EQ(encode_base64("abcd", 4, buffer, 8, &length, 0), 0);
}

// A result of 0 does not mean that all the text was used: an unfinished group or a misplaced =
// ends the output quietly. Only a foreign byte gives -1, and even then the bytes around it are
// decoded.
TEST(Base64, DecodingIsLenientAsDescribed) {
  struct Case {
    const char* text;
    int32_t result;
    const char* bytes;
  };
  const Case cases[] = {
      {"YWJj", 0, "abc"},
      {"YW\r\nJj", 0, "abc"},     // line break inside a group
      {" Y W\tJ j ", 0, "abc"},   // blanks and tabs
      {"YWJjZA", 0, "abc"},       // unfinished group dropped
      {"YQ==YWJj", 0, "a"},       // a padded group ends decoding
      {"YWI=YWJj", 0, "ab"},
      {"YW#Jj", -1, "abc"},       // foreign byte skipped, result failed
      {"YWJj\x80", -1, "abc"},
      {"=WJj", 0, ""},            // "=" in first place
      {"Y=Jj", 0, ""},            // in second place
      {"YW=j", 0, ""},            // third place not followed by "="
      {"YWJjY=Jj", 0, "abc"},     // misplaced "=" after a good group
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Decoded d = decode(k.text);
    EXPECT_EQ(d.result, k.result);
    EXPECT_EQ(d.bytes, k.bytes);
  }
}

TEST(Base64, DecoderRefusesMissingArgumentsAndSmallBuffers) {
  char buffer[8];
  int32_t count;
  EXPECT_EQ(decode_base64(nullptr, 0, buffer, 8, &count), -1);
  EXPECT_EQ(decode_base64("YWJj", 4, nullptr, 8, &count), -1);
  EXPECT_EQ(decode_base64("YWJj", 4, buffer, 8, nullptr), -1);
  // The room asked for depends on the text's length, not on the 3 bytes it decodes to.
  EXPECT_EQ(decode_base64("YWJj", 4, buffer, 6, &count), -1);  // needs 4 / 4 * 3 + 4
  EXPECT_EQ(decode_base64("YWJj", 4, buffer, 7, &count), 0);
}

// An entry of 255 marks a byte outside the alphabet. The others must lead back to their own byte,
// so no two share an index, and the count of 64 shows that no letter is left out.
TEST(Base64, IndexTableInvertsTheAlphabet) {
  int letters = 0;
  for (int c = 0; c < 256; ++c) {
    if (base64idx[c] == 255) continue;
    ++letters;
    EXPECT_EQ(base64tab[base64idx[c]], c);
  }
  EXPECT_EQ(letters, 64);
}
}  // namespace
