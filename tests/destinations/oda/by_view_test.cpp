// YOL.BY_VIEW: a by-group data object (one row per group, delivered as it is
// put) viewed at a test adapter; the by-line, title references and the pairs
// handed to a collection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "destinations/oda/include/by_view.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "support/class_builder.h"

#include "oda_fixture.h"

using namespace testing_support;

namespace {

// The name and value pairs received by the test collection, in order of arrival; SetUp clears them
// because the vector outlives each test.
std::vector<std::pair<std::string, std::string>>& pairs() {
  static std::vector<std::pair<std::string, std::string>> p;
  return p;
}

// Accepts exactly a name and a value and answers bad_item for any other count. The texts are
// copied into strings, so the pairs do not depend on the items after the call.
Status collection_add(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count != 2) return st::bad_item;
  pairs().emplace_back(std::string(items[0].text_view()), std::string(items[1].text_view()));
  return 0;
}

class ByViewTest : public OdaTest {
 protected:
  void SetUp() override {
    OdaTest::SetUp();
    pairs().clear();
    // By-lines use labels or names according to this option, so each test starts from NOLABEL
    // whatever the previous one left. A test wanting labels must set LABEL after this point.
    EXPECT_EQ(host_option_set("NOLABEL", ""), 0);
    add_test_class({"BYV", "BY_VIEW", "YOL.BY_VIEW", static_cast<int32_t>(sizeof(ByViewData)), {}, {}});
    add_test_class({"TEST", "PAIRS", "BASE.OBJECT", 16, {{sel::add, collection_add, 1}}, {}});
  }
  void TearDown() override {
    host_option_set("LABEL", "");
    for (Object* a : adapters_) host_delete(a);  // the views leave the tables first
    adapters_.clear();
    for (Object* o : tables_) host_delete(o);
    OdaTest::TearDown();
  }
  AttributeItem handle(int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = yolstxt(strings_, text.data(), size32(text.size()));
    return it;
  }
  // The by-group table: A (text) and B (number), every row delivered as it is
  // put, shown through the by view of a test adapter; the view.
  Object* by_view(bool labels = false) {
    Object* t = nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &t, nullptr), 0);
    tables_.push_back(t);
    EXPECT_EQ(send(t, sel::set_attrs, item_i32(attr::every_row, 1)), 0);
    // The column holds the address of text_, so it follows whatever pointer is there at the time
    // of a put. With a stride of 0 each row reads the same place, which lets row() supply new
    // values by changing the members.
    std::vector<AttributeItem> a = {handle(attr::name, "A"), item_i32(attr::value_type, 17),
                                    item_i32(attr::length, 0), item_ptr(attr::source_pointers, &text_),
                                    item_i32(attr::stride, 0)};
    std::vector<AttributeItem> b = {handle(attr::name, "B"), item_i32(attr::value_type, 5),
                                    item_ptr(attr::source, &number_), item_i32(attr::stride, 0)};
    // The labels must join the attribute lists before new_col is sent, since the columns are
    // created from them there.
    if (labels) {
      a.push_back(handle(attr::label, "Alpha"));
      b.push_back(handle(attr::label, "Beta"));
    }
    EXPECT_EQ(send(t, sel::new_col, std::span(a)), 0);
    EXPECT_EQ(send(t, sel::new_col, std::span(b)), 0);
    EXPECT_EQ(send(t, sel::odo_init), 0);
    Object* a_adapter = adapter("BYV");
    OutputInterface out = interface("BY_VIEW", t);
    EXPECT_EQ(add_output(a_adapter, out), 0);
    // Null means that the adapter recorded no view.
    return recorder().views.empty() ? nullptr : recorder().views.back();
  }
  // text_value_ owns the characters, and text_ is taken again after the move because the string's
  // buffer may have changed. The table delivers every row as it is put, so the by-line is already
  // current on return.
  Status row(Object* view, std::string text, double number) {
    text_value_ = std::move(text);
    text_ = text_value_.c_str();
    number_ = number;
    Object* t = data_of<ByViewData>(view, view->cls)->view.interface_copy.data;
    return send(t, sel::put);
  }
  static std::string byline(Object* view) {
    AttributeItem it = item_of(attr::byline, ty::text);
    EXPECT_EQ(send(view, sel::get_attrs, it), 0);
    return std::string(it.text_view());
  }
  // A title through `bytitle` in a buffer of 512 characters; its flag.
  static std::pair<std::string, int32_t> title(Object* view, std::string_view text) {
    // The filler makes unwritten characters visible: if the returned length were too long,
    // question marks would appear in the result.
    std::vector<char> buffer(512, '?');
    std::memcpy(buffer.data(), text.data(), std::min<size_t>(text.size(), 512));
    AttributeItem t = item_text(0, std::string_view(buffer.data(), std::min<size_t>(text.size(), 512)));
    // The flag starts at 7, which is neither expected answer, so a result of 0 shows that bytitle
    // really wrote it.
    AttributeItem flag = item_flag(attr::substituted, 7);
    EXPECT_EQ(send(view, sel::bytitle, t, flag), 0);
    // bytitle edits the buffer in place and stores the new length in the item, so the result is
    // cut by that length and not by the original one.
    return {std::string(buffer.data(), t.v.counted.len), flag.p.flag};
  }

  std::vector<Object*> tables_;
  std::string text_value_;
  const char* text_ = "";
  double number_ = 0;
};

TEST_F(ByViewTest, TheByLineNamesEachVariableWithItsValue) {
  struct Case {
    std::string text;
    double number;
    std::string line;
  };
  const Case cases[] = {
      {"x", 3, "A=x B=3"},
      {"  padded  ", 2.5, "A=padded B=2.5"},
      {"", 3, "A=' ' B=3"},       // a blank value shows as a quoted blank
      {"   ", -1, "A=' ' B=-1"},
  };
  // One view takes all four rows, so every case also checks that a put replaces the by-line of the
  // group before it.
  Object* view = by_view();
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    ASSERT_EQ(row(view, c.text, c.number), 0);
    EXPECT_EQ(byline(view), c.line) << c.text;
  }
}

TEST_F(ByViewTest, LabelsReplaceNamesUnderTheLabelOption) {
  // Overrides the NOLABEL from SetUp before the view is made. The labels then appear in the
  // by-line and in #BYVAR references alike.
  ASSERT_EQ(host_option_set("LABEL", ""), 0);
  Object* view = by_view(true);
  ASSERT_EQ(row(view, "x", 3), 0);
  EXPECT_EQ(byline(view), "Alpha=x Beta=3");
  EXPECT_EQ(title(view, "#BYVAR2").first, "Beta");
}

TEST_F(ByViewTest, ALongByLineIsCutAtItsRoom) {
  Object* view = by_view();
  ASSERT_EQ(row(view, std::string(600, 'x'), 3), 0);
  // The by-line has room for 512 characters: "A=" takes two and 510 of the 600 x's fill the rest,
  // so nothing of B is shown.
  EXPECT_EQ(byline(view), "A=" + std::string(510, 'x'));
}

TEST_F(ByViewTest, TitleReferencesAreReplacedByTheCurrentGroup) {
  Object* view = by_view();
  ASSERT_EQ(row(view, "x", 3), 0);
  struct Case {
    const char* title;
    const char* result;
    int32_t flag;
  };
  // A reference picks its variable by position or by name, ignoring case and blanks inside the
  // parentheses. The flag is 1 even when an unknown variable is replaced by nothing. A letter or
  // underscore directly after the reference, or empty or unclosed parentheses, leaves the text as
  // it was with flag 0.
  const Case cases[] = {
      {"Group #BYVAL2", "Group 3", 1},
      {"#BYVAL(b) and #BYVAL( a )", "3 and x", 1},
      {"#byval1/#ByVar2", "x/B", 1},
      {"#BYVAR1. is first", "A is first", 1},      // the period after a reference goes
      {"#BYLINE.", "A=x B=3", 1},
      {"[#BYVAL(q)][#BYVAL9]", "[][]", 1},         // no such variable: nothing
      {"#BYVALX #BYVAL1_ #BYLINES", "#BYVALX #BYVAL1_ #BYLINES", 0},
      {"#BYVAL() #BYVAL(a #BYVAL #BY", "#BYVAL() #BYVAL(a #BYVAL #BY", 0},
      {"No references here", "No references here", 0},
  };
  for (const Case& c : cases) {
    auto [text, flag] = title(view, c.title);
    EXPECT_EQ(text, c.result) << c.title;
    EXPECT_EQ(flag, c.flag) << c.title;
  }
}

// The caller's buffer holds 512 characters: a title that references would
// grow beyond is cut there.
TEST_F(ByViewTest, ATitleThatWouldGrowBeyondItsBufferIsCutThere) {
  Object* view = by_view();
  ASSERT_EQ(row(view, std::string(40, 'x'), 3), 0);
  std::string t;
  // The title itself is 240 characters, well within the buffer. Each by-line has 46 characters (2
  // + 40 + 4), so with its blank a repetition takes 47, and thirty of them would need 1410.
  for (int i = 0; i < 30; ++i) t += "#BYLINE ";
  auto [text, flag] = title(view, t);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text.substr(0, 47), "A=" + std::string(40, 'x') + " B=3 ");
}

TEST_F(ByViewTest, PairsGoToTheCollectionWithoutBlankValues) {
  Object* view = by_view();
  Object* collection = nullptr;
  ASSERT_EQ(host_new_inst("test", "pairs", &collection, nullptr), 0);
  ASSERT_EQ(row(view, " x ", 3), 0);
  EXPECT_EQ(send(view, sel::byvars, item_obj(0, collection)), 0);
  double missing_a;
  const uint64_t bits = 0xFFFFFD0000000000ull;  // the missing value of letter A
  // The letter of a missing value sits in the bits of a NaN, so the pattern is copied bytewise
  // rather than produced by arithmetic.
  std::memcpy(&missing_a, &bits, 8);
  ASSERT_EQ(row(view, "", missing_a), 0);
  EXPECT_EQ(send(view, sel::byvars, item_obj(0, collection)), 0);
  // The first row gives both pairs, with " x " trimmed to "x". In the second the blank A is left
  // out, but the missing number is not blank: it arrives as the text "A" under the name B.
  EXPECT_EQ(pairs(), (std::vector<std::pair<std::string, std::string>>{{"A", "x"}, {"B", "3"}, {"B", "A"}}));
  host_delete(collection);
}

// A BY column of another kind (here a string handle) shows no value and
// never fails.
TEST_F(ByViewTest, AColumnNeitherNumericNorCharacterShowsAnEmptyValue) {
  // The table is built by hand because by_view() always makes a text and a number column.
  Object* t = nullptr;
  ASSERT_EQ(host_new_inst("yol", "data", &t, nullptr), 0);
  tables_.push_back(t);
  StringHandle h = yolstxt(strings_, "v", 1);
  ASSERT_EQ(send(t, sel::set_attrs, item_i32(attr::every_row, 1)), 0);
  ASSERT_EQ(send(t, sel::new_col, handle(attr::name, "H"), item_i32(attr::value_type, 66), item_ptr(attr::source, &h),
                 item_i32(attr::stride, 0)),
            0);
  ASSERT_EQ(send(t, sel::odo_init), 0);
  OutputInterface out = interface("BY_VIEW", t);
  ASSERT_EQ(add_output(adapter("BYV"), out), 0);
  ASSERT_EQ(send(t, sel::put), 0);
  // The name stays with nothing after the equals sign, unlike a blank character value, which shows
  // as a quoted blank.
  EXPECT_EQ(byline(recorder().views.back()), "H=");
  EXPECT_EQ(title(recorder().views.back(), "[#BYVAL1]").first, "[]");
}

}  // namespace
