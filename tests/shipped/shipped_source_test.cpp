// Reading the data file of the shipped items: its layout, and the lines it
// refuses with the line number to blame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shipped/shipped_source.h"

namespace {
using shipped::Item;

// One source text runs through a single read_source call, and the checks then walk the result from
// items down to attributes. The indented comment at the end holds an open quote, so the read
// succeeds only if comments are skipped before quotes are matched.
TEST(ShippedSource, ItemsElementsAndAttributesInOrder) {
  const std::string text =
      "# a comment\n"
      "table t.one\n"
      "  generic a\n"
      "  column b\n"
      "\n"
      "style s.two from s.base\n"
      "  element E\n"
      "    font_face \"A b, c\"\n"
      "  element F from E\n"
      "    foreground_color #102030\n"
      "   # an indented comment with \"an open quote\n";
  std::vector<Item> items;
  std::string error;
  ASSERT_TRUE(shipped::read_source(text, &items, &error)) << error;
  // Fatal on purpose: the checks below index both items, and comments and blank lines must add
  // none.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, Item::Kind::table);
  EXPECT_EQ(items[0].name, "t.one");
  // The flag is true for a column written with "generic" and false for one written with "column".
  EXPECT_EQ(items[0].columns, (std::vector<shipped::Column>{{"a", true}, {"b", false}}));
  EXPECT_EQ(items[1].kind, Item::Kind::style);
  EXPECT_EQ(items[1].parent, "s.base");
  EXPECT_EQ(items[1].line, 6);
  ASSERT_EQ(items[1].elements.size(), 2u);
  EXPECT_EQ(items[1].elements[0].attributes[0].value, "A b, c");  // quotes hold blanks
  EXPECT_EQ(items[1].elements[1].from, "E");
  EXPECT_EQ(items[1].elements[1].attributes[0].value, "#102030");  // "#" inside a line is a value
  EXPECT_EQ(items[1].elements[1].attributes[0].line, 10);
}

// A repeated name is blamed on its second appearance and quoted as spelled there; a table and a
// style cannot share one either.
TEST(ShippedSource, LinesOutOfLayoutAreRefusedWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"generic a\n", "1: a column belongs under a table"},
      {"style s\n  generic a\n", "2: a column belongs under a table"},
      {"table t\n  element E\n", "2: an element belongs under a style"},
      {"style s\n  font_size 1pt\n", "2: \"font_size\" is no item word, and attributes belong under a style's element"},
      {"table t\n  generic a b\n", "2: \"generic\" takes one column name"},
      {"table t\n  generic a\n  column a\n", "3: the column \"a\" is given twice"},
      {"table t\n  column\n", "2: \"column\" takes one column name"},
      {"table t from u\n", "1: a table derives from no other item here"},
      {"table t extra\n", "1: \"table\" takes a name and optionally \"from\" and another name"},
      {"table A.b\nstyle a.B\n", "2: \"a.B\" is given twice"},  // names compare ignoring case
      {"style s\n  element E\n  element e\n", "3: the element \"e\" is given twice"},
      {"style s\n  element E\n    font_face \"open\n", "3: a quoted value is not closed"},
      {"style s\n  element E\n    font_face a b\n", "3: \"font_face\" takes one value (quote a value with blanks)"},
  };
  // Items and error are fresh for each case, so a message from an earlier case cannot satisfy a
  // later one.
  for (const auto& c : cases) {
    std::vector<Item> items;
    std::string error;
    EXPECT_FALSE(shipped::read_source(c.text, &items, &error)) << c.text;
    // The whole message is compared, so rewording one in the reader means changing it here.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
