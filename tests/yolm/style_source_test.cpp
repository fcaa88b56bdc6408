// The style listing: a style's elements with their FROM chains, labels and
// settings as statements, in the order of the style's list (newest first
// after a definition; the round trip through a store is
// definition_round_trip_test.cpp's).
#include <gtest/gtest.h>

#include <string>

#include "listing_fixture.h"

namespace {
using testing_support::ListingTest;

class StyleSource : public ListingTest {};

TEST_F(StyleSource, ElementsWithTheirChains) {
  const char* kText =
      "PARENT = Styles.Default;"
      "STYLE Cell FROM Container 'cells' / BACKGROUND = light blue CELLWIDTH = 2cm JUST = C;"
      "STYLE Data FROM Cell / FONT = ('Arial', 10pt, bold italic) FOREGROUND = #0A0B0C;"
      "REPLACE Header FROM Data / BORDERWIDTH = * PRETEXT = 'x''y';"
      "EDIT Cell / FOREGROUND = red;";
  ParseControl control{};
  Object* s = define("style", kText, &control);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(control.state, parse_state::ok) << log_;
  const std::string listed = statements(s);
  EXPECT_EQ(listed,
            "parent = Styles.Default;\n"
            "replace Header from Data /\n"
            "borderwidth = *\n"
            "pretext = \"x'y\";\n"
            "style Data from Cell /\n"
            "font = (\"Arial\",10pt,Bold Italic)\n"
            "foreground = #0A0B0C;\n"
            "style Cell from Container\n"
            "\"cells\" /\n"
            "background = light_blue\n"
            "cellwidth = 2cm\n"
            "just = C\n"
            "foreground = red;\n");
  // The listing compiles.
  EXPECT_NE(define("style", listed, &control), nullptr);
  EXPECT_EQ(control.state, parse_state::ok) << listed << log_;
}

}  // namespace
