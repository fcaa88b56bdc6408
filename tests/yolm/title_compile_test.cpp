// Titles, headers and footers compiled from their statements: the stored text
// of each TEXT statement, and the texts listed back as source.
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "listing_fixture.h"
#include "yol/include/table_view_records.h"

namespace {

class TitleCompile : public testing_support::ListingTest {};

TEST_F(TitleCompile, TextStatementsStoreTheirEncodedText) {
  struct Case {
    const char* text;
    int16_t id;
    const char* stored;
  };
  const Case cases[] = {
      {"TEXT '100% sure';", attr::text, "100%% sure"},
      {"MVAR v; TEXT 'Total: ' v 8.2;", attr::text, "Total: %{8.2}(&v)"},
      {"NMVAR n; TEXT2 n;", attr::text2, "%(*n)"},
      {"DYNAMIC d; TEXT3 'a' d 'b';", attr::text3, "a%(d)b"},
      {"TEXT m;", attr::text, "%(m)"},
      {"MVAR v; TEXT v dollar10.2 'x';", attr::text, "%{dollar10.2}(&v)x"},
      {"TEXT 'old'; TEXT 'new';", attr::text, "new"},
      {"TEXT 'a' JUST=L;", attr::text, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ParseControl control{};
    Object* t = define("header", c.text, &control);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(control.state, parse_state::ok) << log_;
    EXPECT_EQ(raw_text(attribute(t, c.id)), c.stored);
  }
}

TEST_F(TitleCompile, SettingsShareAStatementWithTheText) {
  Object* t = define("title", "TEXT 'a' JUST=L SPACE=2 TRUNCATE SPLIT='*';");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(attribute(t, 273)->item.v.b, 'L');
  EXPECT_EQ(attribute(t, 280)->item.v.i32, 2);
  EXPECT_EQ(attribute(t, attr::header_split)->item.v.b, '*');
  EXPECT_TRUE(flag_bit(template_data(t)->flags, 49));  // TRUNCATE
}

// REPEAT is the flag the table view reads to make a line once for every
// column (flag attribute 576, the one the keyword names, as a tree's
// REPEAT=n does); it lists back as itself.
TEST_F(TitleCompile, RepeatIsTheFlagTheTableViewReads) {
  Object* t = define("header", "TEXT 'Each'; REPEAT;");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(flag_bit(template_data(t)->flags, titlebit::repeat));
  EXPECT_TRUE(flag_bit(template_data(t)->set_mask, titlebit::repeat));
  AttributeItem repeat = item_of(attr::title_repeat, ty::flag);
  ASSERT_EQ(send(t, sel::get_attrs, repeat), 0);
  EXPECT_EQ(item_int(repeat), 1);
  EXPECT_EQ(body(t), "text \"Each\"; repeat;");
}

// A spanning line names its first and last columns; END=name is a setting,
// END alone still ends the definition, and the statement after it is not read.
TEST_F(TitleCompile, StartAndEndNameTheColumnsOfASpan) {
  ParseControl control{};
  Object* t = define("header", "TEXT 'Span'; START=first END=last; END=final JUST=L; END; JUST=R;", &control);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(control.state, parse_state::ok) << log_;
  EXPECT_EQ(text_of(attribute(t, attr::first_column_name)), "first");
  EXPECT_EQ(text_of(attribute(t, attr::last_column_name)), "final");
  EXPECT_EQ(attribute(t, 273)->item.v.b, 'L');
  EXPECT_EQ(body(t), "text \"Span\"; start = first; end = final; just = L;");
}

TEST_F(TitleCompile, NestedDefinitionsAreRefused) {
  ParseControl control{};
  define("footer", "DEFINE column c; END;", &control);
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_NE(log_.find("cannot hold nested definitions"), std::string::npos) << log_;
}

class TitleListing : public testing_support::ListingTest {};

TEST_F(TitleListing, TextsListAsPiecesAndNames) {
  struct Case {
    const char* text;
    const char* listed;
  };
  const Case cases[] = {
      {"MVAR x; TEXT 'Total ' x ' of all';", "text \"Total \" x \" of all\";"},
      {"NMVAR n; TEXT2 n 8.2;", "text2 n 8.2;"},
      {"TEXT 'a';TEXT3 'c';", "text3 \"c\"; text \"a\";"},  // newest first, as stored
      {"TEXT;", "text _label_;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Object* t = define("title", c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(body(t), c.listed);
  }
}

TEST_F(TitleListing, TheTextPartAloneAndAnImplicitHeadersNMVARMarker) {
  Object* t = define("header", "MVAR x; TEXT 'a' x; JUST=C;");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(listing(t, attr::text), "\"a\" x");
  // A column's implicit header marks an NMVAR reference with "#".
  Object* h = make("header");
  ASSERT_NE(h, nullptr);
  set_text(h, -577, "%(#n) and %{5.}(&m)");
  EXPECT_EQ(body(h), "text n \" and \" m 5.;");
}
}  // namespace
