#include "yol/strings/quote_me.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {
struct Case {
  const char* text;
  int32_t kind;
  int32_t count;
  const char* buffer_after;  // the whole used buffer: quoted part and the rest
  int32_t result;
};

TEST(QuoteMe, QuotesInPlace) {
  const Case cases[] = {
      {"A\"B", 1, 0, "\"A\"\"B\"", 6},
      {"plain", 1, 0, "\"plain\"", 7},
      {"50%", 1, 0, "%nrstr(\"50%%\")", 14},
      {"a&b(\"c\")", 1, 0, "%nrstr(\"a&b%(\"\"c\"\"%)\")", 22},
      {"50%", 2, 0, "'50%'", 5},
      {"it's", 2, 0, "'it''s'", 7},
      {"it's", 3, 0, "'it''s'n", 8},
      {"", 2, 0, "''", 2},
      {"", 3, 0, "''n", 3},
      {"ab'cXYZ", 2, 4, "'ab''c'XYZ", 7},   // only the first four are quoted
      {"ab%", 1, 2, "\"ab\"%", 4},           // the "%" lies outside the quoted part
      {"x(%)y", 1, 3, "%nrstr(\"x%(%%\"))y", 15},
      {"abc", 3, 3, "'abc'n", 6},             // a count equal to the length
  };
  for (const Case& c : cases) {
    // The whole buffer is compared: what follows the result must stay as it was.
    std::string buffer(64, '#');
    buffer.replace(0, std::strlen(c.text), c.text);
    std::string want(64, '#');
    want.replace(0, std::strlen(c.buffer_after), c.buffer_after);
    int32_t n = quote_me(buffer.data(), static_cast<int32_t>(std::strlen(c.text)), c.kind, c.count, 64);
    EXPECT_EQ(n, c.result) << c.text << " kind " << c.kind;
    EXPECT_EQ(buffer, want) << c.text << " kind " << c.kind;
  }
}

TEST(QuoteMe, RefusesWhatDoesNotFitOrMakesNoSense) {
  // Guard bytes follow the capacity given; none of them may change.
  auto buffer_of = [](std::string_view text) {
    std::string b(24, '#');
    b.replace(0, text.size(), text);
    return b;
  };
  std::string buffer = buffer_of("10% off");
  const std::string before = buffer;
  // The macro form needs 18 bytes; the capacity is 16.
  EXPECT_EQ(quote_me(buffer.data(), 7, 1, 0, 16), -1);
  EXPECT_EQ(buffer, before);
  // A result that fits exactly is accepted.
  std::string exact = buffer_of("it's");
  EXPECT_EQ(quote_me(exact.data(), 4, 3, 0, 8), 8);
  EXPECT_EQ(exact, buffer_of("'it''s'n"));

  // Only part quoted: the unquoted tail counts against the capacity too.
  // "'ab''c'" and "XYZ" take 10 bytes.
  std::string tail = buffer_of("ab'cXYZ");
  const std::string tail_before = tail;
  EXPECT_EQ(quote_me(tail.data(), 7, 2, 4, 9), -1);
  EXPECT_EQ(tail, tail_before);
  EXPECT_EQ(quote_me(tail.data(), 7, 2, 4, 10), 7);
  EXPECT_EQ(tail, buffer_of("'ab''c'XYZ"));
  std::string macro_tail = buffer_of("50%, rest");  // "%nrstr(\"50%%\")" and ", rest": 20 bytes
  const std::string macro_before = macro_tail;
  EXPECT_EQ(quote_me(macro_tail.data(), 9, 1, 3, 19), -1);
  EXPECT_EQ(macro_tail, macro_before);
  EXPECT_EQ(quote_me(macro_tail.data(), 9, 1, 3, 20), 14);
  EXPECT_EQ(macro_tail, buffer_of("%nrstr(\"50%%\"), rest"));

  EXPECT_EQ(quote_me(buffer.data(), 7, 0, 0, 16), -1);
  EXPECT_EQ(quote_me(buffer.data(), 7, 4, 0, 16), -1);
  EXPECT_EQ(quote_me(buffer.data(), 7, 2, 8, 16), -1);
  EXPECT_EQ(quote_me(buffer.data(), -1, 2, 0, 16), -1);
  EXPECT_EQ(quote_me(nullptr, 0, 2, 0, 16), -1);
  EXPECT_EQ(buffer, before);
}
}  // namespace
