// The routines behind option values: style references, the variable
// dictionary, attribute items as text, colours and the style scheme.
#include <gtest/gtest.h>

#include "destinations/statgraph/stgschm.h"
#include "destinations/statgraph/stgvalue.h"
#include "host/formats/format_values.h"
#include "statgraph_fixture.h"

namespace {
using namespace testing_support::statgraph;
using Events = std::vector<std::string>;

// Adds one helper to the shared fixture; the style, dictionary and recorder that the tests below
// fill and read are reached through StatGraphTest.
class ValueRoutines : public StatGraphTest {
 protected:
  // The text a style reference resolves to; "(none)" for a null result.
  std::string resolved(std::string_view reference) {
    StringHandle out = nullptr;
    // The status must be 0 even when nothing resolves, so a miss shows only as a null handle.
    // EXPECT is used because ASSERT cannot return from a function with a result; out therefore
    // starts null and is still readable after a failure.
    EXPECT_EQ(stg_style_ref_to_value(style(), manager_, handle(reference), &out), 0) << reference;
    return out ? stg_text(manager_, out) : "(none)";
  }
};

TEST_F(ValueRoutines, StyleReferencesReadTheStyleElement) {
  // Elements are stored in upper case but asked for in mixed or lower case, so the lookup must
  // ignore case. Colours are expected in upper case (gray gives GRAY), while the marker symbol
  // keeps its spelling.
  style_colour("GRAPHDATADEFAULT", attr::linecolor, "gray");
  style_colour("GRAPHDATADEFAULT", attr::markercolor, "darkRed");
  style_text("GRAPHDATADEFAULT", attr::markersymbol, "Circle");
  // The numbers are size, weight and style: 10, 5, 1 must read back as 10pt, BOLD and ITALIC. The
  // second font has a weight and a style without names, which must give null and not an error.
  style_font("GRAPHFONT", "Arial", 10, 5, 1);
  style_font("LIGHTFONT", "Mono", 8, 1, 7);
  struct Case {
    const char* reference;
    const char* want;
  } cases[] = {
      {"GraphDataDefault:LINECOLOR", "GRAY"},
      {"graphdatadefault:line", "GRAY"},  // the first name that starts with the part
      {"GraphDataDefault:MARKERC", "DARKRED"},
      {"GraphDataDefault:MARKERSYMBOL", "Circle"},
      {"GraphDataDefault:FOREGROUND", "(none)"},  // not set
      {"GraphDataDefault:NOSUCH", "(none)"},
      {"GraphDataDefault:", "(none)"},
      {"NoSuchElement:LINECOLOR", "(none)"},
      {"GraphFont:FONT_FACE", "Arial"},
      {"GraphFont:FONT_WEIGHT", "BOLD"},
      {"GraphFont:FONT_STYLE", "ITALIC"},
      {"GraphFont:FONT_SIZE", "10pt"},
      {"LightFont:FONT_WEIGHT", "(none)"},  // weight 1 has no name
      {"LightFont:FONT_STYLE", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.reference), c.want) << c.reference;
  // Without a colon the value is its own result: the same handle.
  StringHandle plain = handle("blue"), out = nullptr;
  // A plain value is not changed to upper case as a resolved colour is: "blue" stays "blue".
  ASSERT_EQ(stg_style_ref_to_value(style(), manager_, plain, &out), 0);
  EXPECT_EQ(out, plain);
}

TEST_F(ValueRoutines, TheDictionaryTellsColumnsConstantsAndUnmatchedNames) {
  // One name for each outcome: X is a column, K a numeric constant, T a term with a text value, U
  // a term whose item has type 0. U must be known yet unmatched, which differs from NOSUCH, where
  // even known is false.
  columns({"X"});
  number_constant("K", 2.5);
  AttributeItem text = item_of(0, ty::handle);
  text.v.ptr = handle("hello");
  term("T", 0, text);
  term("U", 5, item_of(0, 0), 1);
  struct Case {
    const char* name;
    bool known, matched, column, has_value;
    const char* value;
  } cases[] = {
      {"X", true, true, true, false, ""},  {"K", true, true, false, true, "2.5"},
      {"T", true, true, false, true, "hello"}, {"U", true, false, false, false, ""},
      {"NOSUCH", false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    const DictionaryEntry e = stg_lookup(dictionary(), manager_, handle(c.name));
    // The five fields are compared as one tuple, so a failure prints the whole entry beside the
    // name.
    EXPECT_EQ(std::make_tuple(e.known, e.matched, e.column, e.has_value, e.value),
              std::make_tuple(c.known, c.matched, c.column, c.has_value, std::string(c.value)))
        << c.name;
  }
}

TEST_F(ValueRoutines, ItemsAsText) {
  // Six characters against a size of 4 in the table below, so the text must be cut to "abcd".
  AttributeItem counted = item_text(0, "abcdef");
  AttributeItem name = item_of(0, ty::handle);
  name.v.ptr = handle("Height");
  AttributeItem byte = item_of(0, ty::byte);
  byte.v.b = 'Q';
  struct Case {
    AttributeItem item;
    size_t size;
    const char* want;
  } cases[] = {
      {byte, 8, "Q"},
      {counted, 4, "abcd"},
      {name, 32, "Height"},
      {item_i32(0, -7), 32, "-7"},
      {item_double(0, 0.125), 32, "0.125"},
      {item_double(0, host_missing_value('B')), 32, "B"},
      {item_double(0, host_missing_value('.')), 32, "."},
      {item_flag(0, 1), 32, "1"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that text from the case before cannot satisfy this one.
    std::string out;
    EXPECT_EQ(stg_item_text(manager_, c.item, c.size, &out), 0) << c.want;
    EXPECT_EQ(out, c.want);
  }
  std::string out;
  // An object has no text form, so this must fail with exactly this status.
  EXPECT_EQ(stg_item_text(manager_, item_obj(0, document_), 32, &out), static_cast<Status>(0x80122256u));
}

// Two hex digits per byte, zero-filled.
TEST_F(ValueRoutines, ColoursAreWrittenWithTwoDigitsPerByte) {
  EXPECT_EQ(stg_colour_text(255, 0, 10), "CXFF000A");
  // Without zero filling, 1, 2, 3 would shrink to CX123.
  EXPECT_EQ(stg_colour_text(1, 2, 3), "CX010203");
  std::string out;
  ASSERT_EQ(stg_convert_color(manager_, handle("red"), &out), 0);
  EXPECT_EQ(out, "CXFF0000");
  // An unknown name also returns 0, so the status does not tell whether a colour was converted.
  ASSERT_EQ(stg_convert_color(manager_, handle("no such colour"), &out), 0);
  EXPECT_EQ(out, "no such colour");  // left to the engine
}

TEST_F(ValueRoutines, SchemeNamesTheDataStylesTheStyleDefines) {
  // Only numbers 1 and 2 are set, so the numbered styles must stop after the second.
  style_colour("GraphData1", attr::linecolor, "red");
  style_colour("GraphData2", attr::linecolor, "blue");
  Object* attributes = nullptr;
  ASSERT_EQ(host_new_inst("collection", "AssociativeArray", &attributes, nullptr), 0);
  // Left in the array on purpose: no expected event carries stale=1, so old attributes must not
  // leak into the elements written.
  ASSERT_EQ(stg_add_attribute(attributes, "stale", "1"), 0);
  // Cleared after the setup and just before the call, so that the list holds only what the scheme
  // writes.
  recorded().clear();
  ASSERT_EQ(stg_process_scheme({document_, style(), manager_, attributes}), 0);
  Events want = {"start StatStyleScheme [ref GraphScheme0]", "start StatGraphScheme",
                 "start StatDataStyle [ref Default]"};
  // Adds the three parts and the closing event of one data style; its start event must already be
  // in the list.
  auto data = [&](const std::string& style) {
    for (const char* e : {"StatDataStyleColorAttributes", "StatDataStyleMarkerAttributes", "StatDataStyleLineAttributes"})
      want.push_back(std::string("complete ") + e + " [style " + style + "] [raw]");
    want.push_back("finish StatDataStyle");
  };
  data("GraphDataDefault");
  // The default style stands before this group, and only the numbered ones are inside it.
  want.push_back("start StatDataStyles");
  want.push_back("start StatDataStyle [ref 1]");
  data("GraphData1");
  want.push_back("start StatDataStyle [ref 2]");
  data("GraphData2");
  want.push_back("finish StatDataStyles");
  want.push_back("complete StatThreeColorRampScheme [style ThreeColorRamp]");
  want.push_back("complete StatThreeColorAltRampScheme [style ThreeColorAltRamp]");
  for (const char* e : {"StatAxisLineScheme", "StatGridLineScheme", "StatOutlineScheme", "StatBorderLineScheme",
                        "StatTitleTextScheme", "StatFootnoteTextScheme", "StatDataTextScheme", "StatLabelTextScheme",
                        "StatValueTextScheme", "StatBackFillScheme", "StatWallFillScheme", "StatFloorFillScheme",
                        "StatLegendFillScheme", "StatHeaderFillScheme"})
    want.push_back(std::string("complete ") + e);
  want.push_back("finish StatGraphScheme");
  want.push_back("finish StatStyleScheme");
  // Comparing whole lists checks order and nesting, and also rejects extra events.
  EXPECT_EQ(recorded(), want);
  host_delete(attributes);
}
}  // namespace
