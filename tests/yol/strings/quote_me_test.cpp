#include "yol/strings/quote_me.h"

#include <gtest/gtest.h>

#include <string>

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
    std::string text = c.text;
    char buffer[64] = {};
    text.copy(buffer, text.size());
    int32_t n = quote_me(buffer, static_cast<int32_t>(text.size()), c.kind, c.count, sizeof buffer);
    EXPECT_EQ(n, c.result) << c.text << " kind " << c.kind;
    EXPECT_STREQ(buffer, c.buffer_after) << c.text << " kind " << c.kind;
  }
}

TEST(QuoteMe, RefusesWhatDoesNotFitOrMakesNoSense) {
  char buffer[16] = "10% off";
  // The macro form needs 18 bytes; the buffer has 16.
  EXPECT_EQ(quote_me(buffer, 7, 1, 0, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "10% off");
  // A result that fits exactly is accepted.
  char exact[9] = "it's";
  EXPECT_EQ(quote_me(exact, 4, 3, 0, 8), 8);
  EXPECT_EQ(std::string(exact, 8), "'it''s'n");

  EXPECT_EQ(quote_me(buffer, 7, 0, 0, sizeof buffer), -1);
  EXPECT_EQ(quote_me(buffer, 7, 4, 0, sizeof buffer), -1);
  EXPECT_EQ(quote_me(buffer, 7, 2, 8, sizeof buffer), -1);
  EXPECT_EQ(quote_me(buffer, -1, 2, 0, sizeof buffer), -1);
  EXPECT_EQ(quote_me(nullptr, 0, 2, 0, 16), -1);
  EXPECT_STREQ(buffer, "10% off");
}
}  // namespace
