/*
 * Checks upper and lower casing of whole strings and single characters, and the table-driven
 * translation call that takes its buffers and length directly.
 */
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TEST(LetterCaseTest, NamesGoThroughTheNumberedTables) {
  EXPECT_EQ(upper_case("Work.a_b9z"), "WORK.A_B9Z");
  EXPECT_EQ(lower_case("Work.A_B9Z"), "work.a_b9z");
  EXPECT_EQ(upper_char('q'), 'Q');
  EXPECT_EQ(lower_char('Q'), 'q');
  // Bytes above 127 are characters of their own: no table changes them.
  EXPECT_EQ(upper_case("\xE9t\xE9"), "\xE9T\xE9");

  // The same buffer serves as both buffer arguments, so the translation must work in place.
  std::string text = "mixed Case";
  ASSERT_EQ(host_translate(2, text.data(), text.data(), size32(text.size())), 0);
  EXPECT_EQ(text, "MIXED CASE");
  EXPECT_EQ(host_translate(5, text.data(), text.data(), 1), st::bad_table);
  EXPECT_EQ(host_translate(-1, text.data(), text.data(), 1), st::bad_table);
  EXPECT_EQ(host_translate(1, nullptr, text.data(), 3), 0);
}
}  // namespace
