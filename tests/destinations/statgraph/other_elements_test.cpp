// What axes, legends and text entries write into a graph description.
#include <gtest/gtest.h>

#include "statgraph_fixture.h"

namespace {
using namespace testing_support::statgraph;
using Events = std::vector<std::string>;

// Each test builds one element, makes it the root of a graph and compares the events the recording
// document received with the expected lines. The dictionary holds three sorts of name for texts to
// be looked up in: X is a column, K a numeric constant of 2, and U a column matched to nothing.
// The recorder lists attributes in name order, so expected lines with several attributes pass
// through keyed, which sorts them the same way.
class OtherElements : public StatGraphTest {
 protected:
  void SetUp() override {
    StatGraphTest::SetUp();
    columns({"X"});
    number_constant("K", 2);
    term("U", 5, item_of(0, 0), 1);
  }
  Events written(Object* root) { return events(graph_of(root), {}, dictionary(), style()); }
  // A null text leaves textvalue unset. A string or term entry made that way still writes the key,
  // with an empty value.
  Object* entry(int32_t kind, const char* text = nullptr) {
    Object* e = element("StgEntry", kind);
    if (text) set_text(e, attr::textvalue, text);
    return e;
  }
};

TEST_F(OtherElements, AxisWritesItsKindLabelAndOptions) {
  struct Case {
    int32_t kind;
    std::vector<std::pair<int16_t, std::string_view>> options;
    int integer;  // -1 never set
    const char* want;
  } cases[] = {
      {3, {{attr::label, "'Total ''A'''"}}, -1, "complete StatAxis type=Y2 label=Total 'A'"},
      {0, {{attr::plot_display, "NONE"}, {attr::valueformat, "best8."}}, 0,
       "complete StatAxis type=X display=NONE valueformat=best8. integer=false"},
      {5, {{attr::ticklabeling, "THIN"}}, 1, "complete StatAxis type=Z2 ticklabeling=THIN integer=true"},
      {9, {{attr::label, "a&b"}}, -1, "complete StatAxis label=a&amp;b"},  // no such kind: no type
  };
  for (const Case& c : cases) {
    Object* a = element("StgAxis", c.kind);
    for (const auto& [id, text] : c.options) set_text(a, id, text);
    // Unset and off are different cases: 0 must give integer=false, while -1 must leave the
    // integer attribute out of the event.
    if (c.integer >= 0) flag(a, attr::axis_integer, c.integer == 1);
    EXPECT_EQ(written(a), keyed({c.want})) << c.kind;
  }
  Object* a = element("StgAxis", 2);
  set_item(a, item_i32(attr::axisobj, 1));
  EXPECT_EQ(written(a), keyed({"complete StatAxis type=Y axisobj=true"}));
}

// The kind given at creation chooses the element; children are written
// inside it, after the legend's own attributes.
TEST_F(OtherElements, LegendWritesTheKindAskedForAndItsChildren) {
  Object* discrete = element("StgLegend", 0);
  set_text(discrete, attr::legend_graphname, "S1 S2");
  set_text(discrete, attr::legend_title, "'Key'");
  set_text(discrete, attr::titlebordercolor, "red");
  flag(discrete, attr::titleborder, true);
  EXPECT_EQ(written(discrete),
            keyed({"complete StatDiscreteLegend graphname=S1 S2 title=Key titlebordercolor=red titleborder=true"}));
  EXPECT_EQ(written(element("StgLegend", 1)), (Events{"complete StatGradientLegend"}));

  Object* with_child = element("StgLegend", 0);
  set_text(with_child, attr::legend_across, "2");
  // Having a child turns the legend's single complete event into a start and finish pair around
  // the child's event. The legend owns the child from here on.
  add(with_child, mark());
  EXPECT_EQ(written(with_child),
            (Events{"start StatDiscreteLegend across=2", "complete StatMark", "finish StatDiscreteLegend"}));
}

// A child entry shares its parent's collection: the parent's attributes are
// in force for its first child, and each child empties the collection.
TEST_F(OtherElements, TitleWithTwoStringsSharesItsAttributes) {
  Object* title = entry(8, "'My Title'");
  set_text(title, attr::font, "Arial");
  // This first string replaces textvalue with A but still carries font=Arial from the title. The
  // collection is empty after it, so the second string writes textvaluevar=X alone.
  add(title, entry(5, "A"));
  add(title, entry(5, "X"));
  EXPECT_EQ(written(title), keyed({"start StatTitle textvalue=My Title font=Arial",
                                   "complete StatEntryString textvalue=A font=Arial",
                                   "complete StatEntryString textvaluevar=X", "finish StatTitle"}));
}

TEST_F(OtherElements, EntryKindsSendTheirEvents) {
  // The child's event shows what each kind left in the shared collection. For kind 2 the constant
  // K becomes textvalue=2, which the child replaces with c. For kind 9 the column sits under a
  // different key, textvaluevar, so the child's event has both. Kind 12 sends nothing, not even
  // its child.
  struct Case {
    int32_t kind;
    const char* text;
    Events want;  // before the one child (a string "c"), and after it
  } cases[] = {
      {0, nullptr, {"start StatConcatEntry", "complete StatEntryString textvalue=c", "finish StatConcatEntry"}},
      {1, nullptr, {"complete StatEntryString textvalue=c"}},
      {2, "K", {"start StatFootnote textvalue=2", "complete StatEntryString textvalue=c", "finish StatFootnote"}},
      {3, nullptr, {"start StatEntryLabel", "complete StatEntryString textvalue=c"}},
      {4, "x", {"start StatRepeatEntry", "complete StatEntryString textvalue=c", "finish StatRepeatEntry"}},
      {6, "U", {"start StatEntrySymbols", "complete StatEntryString textvalue=c"}},
      {9, "X", {"start StatEntryValues textvaluevar=X", "complete StatEntryString textvalue=c textvaluevar=X"}},
      {12, "x", {}},
  };
  for (const Case& c : cases) {
    Object* e = entry(c.kind, c.text);
    add(e, entry(5, "c"));
    Events want;
    for (const std::string& line : c.want) want.push_back(keyed(line));
    EXPECT_EQ(written(e), want) << c.kind;
  }
}

TEST_F(OtherElements, EntryTextsAreLiteralsConstantsOrColumns) {
  // For kind 5 the dictionary decides the key: K is written as its value 2, X goes under
  // textvaluevar, and the unmatched U leaves neither key. Kind 7 skips that lookup, so the same X
  // comes out as plain text.
  struct Case {
    int32_t kind;
    const char* text;
    const char* want;
  } cases[] = {
      {5, nullptr, "complete StatEntryString textvalue="},
      {7, nullptr, "complete StatETerm textvalue="},
      {7, "'a&b'", "complete StatETerm textvalue=a&amp;b"},
      {7, "X", "complete StatETerm textvalue=X"},  // a term is always a literal
      {5, "K", "complete StatEntryString textvalue=2"},
      {5, "X", "complete StatEntryString textvaluevar=X"},
      {5, "U", "complete StatEntryString"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(entry(c.kind, c.text)), keyed({c.want})) << c.kind << " " << (c.text ? c.text : "");
}
}  // namespace
