// The data section of the graph description: which terms become variables
// (a dynamic variable beats a column, a column renamed by its own attributes,
// a term resolving to a column already listed, a term the output lacks), the
// missing codes, formatted numbers, and the temporary files of a view.
#include <filesystem>

#include "view_fixture.h"

namespace {
using namespace testing_support::graph_view;

class DataSection : public GraphViewTest {
 protected:
  // The one-file description of `source` over the three columns and one row.
  std::string described(std::string_view source, ThreeColumns row = {1.5, "Ann", 0}) {
    ThreeColumns at;
    three_columns(&at);
    view(graph(source), one_file());
    at = row;
    EXPECT_EQ(put(), 0) << log_;
    EXPECT_EQ(end(), 0) << log_;
    finish_view();
    EXPECT_EQ(schema_errors(file("graph.xml")), "");
    return read(file("graph.xml"));
  }
  AttributeItem name_item(int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = handle(text);
    return it;
  }
  static int count(const std::string& text, std::string_view part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(DataSection, ADynamicVariableBeatsAColumnOfTheSameName) {
  ThreeColumns at;
  three_columns(&at);
  // The output's dynamic variables hold Height: the term is that constant.
  ASSERT_EQ(send(data_, sel::scalar_set, name_item(attr::scalar_name, "Height"), item_double(attr::scalar_value, 99)), 0);
  view(graph("layout overlay; scatterplot x=Height y=Born; endlayout;"), one_file());
  at = {1.5, "Ann", 0};
  ASSERT_EQ(put(), 0);
  ASSERT_EQ(end(), 0) << log_;
  finish_view();
  const std::string made = read(file("graph.xml"));
  EXPECT_EQ(made.find("<StatVariable id=\"Height\""), std::string::npos) << made;
  EXPECT_NE(made.find("<StatVariable id=\"Born\""), std::string::npos) << made;
  // A constant is no column: the plot does not name it as its variable.
  EXPECT_EQ(made.find("xvar=\"Height\""), std::string::npos) << made;
  EXPECT_EQ(count(made, "<V>"), 1) << made;  // Born only
  EXPECT_EQ(schema_errors(file("graph.xml")), "");
}

TEST_F(DataSection, AColumnRenamedByItsAttributesIsListedOnce) {
  ThreeColumns at;
  three_columns(&at);
  // Column 1 (Height) answers to the term H as well: both terms are Height.
  ASSERT_EQ(send(data_, sel::set_col, item_i32(attr::column_number, 1), name_item(attr::scalar_name, "H"),
                 name_item(attr::scalar_value, "Height")),
            0);
  view(graph("layout overlay; scatterplot x=H y=Born; seriesplot x=Height y=Born; endlayout;"), one_file());
  at = {1.5, "Ann", 0};
  ASSERT_EQ(put(), 0);
  ASSERT_EQ(end(), 0) << log_;
  finish_view();
  const std::string made = read(file("graph.xml"));
  EXPECT_EQ(count(made, "<StatVariable id=\"Height\""), 1) << made;
  EXPECT_EQ(count(made, "<StatVariable "), 2) << made;
  EXPECT_EQ(count(made, "<V>"), 2) << made;  // one row, two variables: nothing shifted
}

TEST_F(DataSection, ATermTheOutputLacksIsLeftOutWithOneNote) {
  const std::string made = described("layout overlay; scatterplot x=Height y=Weight; seriesplot x=Weight y=Born; endlayout;");
  EXPECT_EQ(made.find("id=\"Weight\""), std::string::npos) << made;
  EXPECT_EQ(count(log_, "The graph variable Weight is neither a column"), 1) << log_;
  EXPECT_EQ(count(made, "<StatVariable "), 2) << made;
}

TEST_F(DataSection, MissingValuesWriteTheirCodes) {
  struct Case {
    char which;
    const char* element;
  };
  for (const Case& c : {Case{'.', "<V M=\".\"></V>"}, Case{'A', "<V M=\"A\"></V>"}, Case{'_', "<V M=\"_\"></V>"},
                        Case{'Z', "<V M=\"Z\"></V>"}}) {
    SCOPED_TRACE(c.which);
    const std::string made = described("layout overlay; scatterplot x=Height y=Born; endlayout;",
                                       {host_missing_value(c.which), "Ann", 0});
    EXPECT_NE(made.find(c.element), std::string::npos) << made;
    host_delete(data_);
    data_ = nullptr;
  }
}

TEST_F(DataSection, NumbersAreLeftJustifiedIn32Characters) {
  const std::string made = described("layout overlay; scatterplot x=Height y=Born; endlayout;", {1.5, "Ann", -2e-7});
  EXPECT_NE(made.find("<V>1.5" + std::string(29, ' ') + "</V>"), std::string::npos) << made;
  EXPECT_NE(made.find("<V>-2e-07" + std::string(26, ' ') + "</V>"), std::string::npos) << made;
}

TEST_F(DataSection, AFormattedNumberTakesItsFormatsWidth) {
  std::string text;
  // DATE9. needs all nine places: a width of 8 would have cut it.
  ASSERT_TRUE(stgview_formatted_number("DATE", 9, 0, 0, &text));
  EXPECT_EQ(text, "01JAN1960");
  ASSERT_TRUE(stgview_formatted_number("COMMA", 12, 2, 1234567.5, &text));
  EXPECT_EQ(text, "1,234,567.50");
}

TEST_F(DataSection, TheViewsTemporaryFilesGoWithIt) {
  ThreeColumns at;
  three_columns(&at);
  view(graph("layout overlay; scatterplot x=Height y=Born; endlayout;"), one_file());
  std::string data_path, view_path, ref;
  ASSERT_EQ(stgview_make_temp(view_, "XML", &data_path, &ref), 0);
  ASSERT_EQ(stgview_make_temp(view_, "png", &view_path, &ref), 0);
  EXPECT_TRUE(std::filesystem::exists(data_path));
  EXPECT_TRUE(std::filesystem::exists(view_path));
  // Gone even though the output never ended.
  finish_view();
  EXPECT_FALSE(std::filesystem::exists(data_path));
  EXPECT_FALSE(std::filesystem::exists(view_path));
}

}  // namespace
