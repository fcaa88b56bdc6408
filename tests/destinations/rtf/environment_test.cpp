// RTF.ENVIRONMENT and RTF.ENV_MGR: a style in RTF terms, its fonts and
// colours written into the file's tables once each.
#include <gtest/gtest.h>

#include <array>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/rtf/document/rtf_environment.h"
#include "rtf_fixture.h"

namespace {
using rtf_test::count_of;
using rtf_test::read_file;
using rtf_test::RtfTest;

// Adds style values that are passed by pointer, and a way to read what the document makes of a
// style. An element is defined first, then opened in a started document, where its RTF record can
// be read.
class RtfEnvTest : public RtfTest {
 protected:
  // A colour as a style gives it: eight bytes, then red, green and blue.
  AttributeItem colour(int32_t slot, uint8_t r, uint8_t g, uint8_t b) {
    auto& bytes = colours_.emplace_back();
    bytes.fill(0);
    bytes[8] = r, bytes[9] = g, bytes[10] = b;
    return item_ptr(gen_slot_id(slot), bytes.data());
  }
  AttributeItem size(int32_t slot, double value) {
    SizeRecord& r = sizes_.emplace_back(SizeRecord{value, 0, 0, nullptr});
    return item_ptr(gen_slot_id(slot), &r);
  }
  // The RTF record of the named element's environment, opened in the document.
  RtfEnvRecord record_of(Object* doc, const char* element) {
    // The third item goes in as an empty list and comes back holding the resolved environment,
    // whose self slot leads to the RTF record.
    AttributeItem open[] = {item_i32(attr::element_kind, sel::paragraph_start), item_text(attr::style, element),
                            item_list(attr::resolved, nullptr, 0)};
    EXPECT_EQ(wobmth(doc, nullptr, sel::env_start, 3, open), 0) << log_;
    AttributeItem* resolved = open[2].p.items;
    const RtfEnvRecord* r = resolved ? rtf_env_record(resolved[envslot::self].v.obj) : nullptr;
    // The record is copied before env_end, so that the caller never holds a pointer into an
    // environment that has already ended. If there is no record, the test fails and a zeroed copy
    // is returned.
    RtfEnvRecord copy{};
    if (r) copy = *r;
    else ADD_FAILURE() << "no RTF record for " << element;
    EXPECT_EQ(send(doc, sel::env_end, {item_i32(attr::element_kind, sel::paragraph_start)}), 0) << log_;
    return copy;
  }
  // Deques, because the items keep pointers to these elements: adding to the end of a deque leaves
  // the earlier elements where they are, while a growing vector would move them.
  std::deque<std::array<uint8_t, 24>> colours_;
  std::deque<SizeRecord> sizes_;
};

TEST_F(RtfEnvTest, FontsAndColoursGoIntoTheTablesOnce) {
  // The colour 18, 52, 86 is the background here and the foreground of "Two", so one table entry
  // has to serve both uses.
  element("One", {item_text(gen_slot_id(envslot::font_family), "Courier New, monospace"),
                  colour(envslot::color, 255, 0, 0), colour(envslot::background_color, 18, 52, 86),
                  size(envslot::border_width, 300), size(36, 300), item_i32(gen_slot_id(envslot::font_weight), 4)});
  element("Two", {item_text(gen_slot_id(envslot::font_family), "Courier New, monospace"),
                  colour(envslot::color, 18, 52, 86), item_text(gen_slot_id(80), "dashed")});
  element("Three", {item_text(gen_slot_id(envslot::font_family), "Arial"), size(envslot::font_size, 240)});
  Object* doc = rtf_document("env.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
  const RtfEnvRecord one = record_of(doc, "One");
  const RtfEnvRecord two = record_of(doc, "Two");
  const RtfEnvRecord three = record_of(doc, "Three");
  EXPECT_EQ(one.border_width, kRtfWidestBorder) << "300 twips are cut to 240";
  EXPECT_EQ(one.cell_gap, 300) << "a cell gap is not cut";
  EXPECT_EQ(one.bold, 1);
  // Colour indexes start at 1 behind the table's empty first entry. The fixed colours take 1 to
  // 16, and the first new colour gets 17.
  EXPECT_EQ(one.foreground, 6) << "red is the sixth fixed colour";
  EXPECT_EQ(one.background, 17) << "the first colour after the fixed ones";
  EXPECT_EQ(two.foreground, 17) << "the same colour, the same entry";
  EXPECT_EQ(one.font_index, two.font_index);
  EXPECT_NE(one.font_index, three.font_index);
  EXPECT_EQ(two.general_style, rtfborder::dashed);
  // A size of 240 twips is 12 points at 20 twips each, and so 24 half-points.
  EXPECT_EQ(three.font_half_points, 24);
  ASSERT_EQ(send(doc, sel::doc_end), 0) << log_;
  ASSERT_EQ(send(doc, sel::close), 0) << log_;
  host_delete(doc);
  const std::string file = read_file(dir_ / "env.rtf");
  // Two styles name this font, yet it may have only one entry. The closing brace in the pattern
  // ties the match to the font table's own group.
  EXPECT_EQ(count_of(file, "\\fmodern\\fprq1\\fcharset0 Courier New;}"), 1) << file;
  EXPECT_EQ(count_of(file, "\\fswiss\\fprq2\\fcharset0 Arial;}"), 1) << file;
  EXPECT_EQ(count_of(file, "\\red18\\green52\\blue86;"), 1) << file;
  EXPECT_EQ(count_of(file, "\\red255\\green0\\blue0;"), 1) << "only the fixed entry\n" << file;
  // The tables come before the body and stay groups of their own.
  EXPECT_LT(file.find("Courier New;}"), file.find("{\\colortbl")) << file;
}

// Only the first name of a comma-separated list counts, and a generic name is replaced by a real
// font: "monospace" alone gives Courier. Braces, backslashes and semicolons are dropped from a
// name, as they would end the entry or its group early.
TEST(RtfFonts, TheFontTableTextOfAFamily) {
  struct Case {
    const char* family;
    const char* want;
  } cases[] = {{"Courier New, Courier, monospace", "\\fmodern\\fprq1\\fcharset0 Courier New"},
               {"monospace", "\\fmodern\\fprq1\\fcharset0 Courier"},
               {"Times New Roman, serif", "\\froman\\fprq2\\fcharset0 Times New Roman"},
               {"sans-serif", "\\fswiss\\fprq2\\fcharset0 Helvetica"},
               {"Symbol", "\\ftech\\fprq2\\fcharset0 Symbol"},
               {"Odd{Face}\\;", "\\fnil\\fprq0\\fcharset0 OddFace"}};
  for (const Case& c : cases) EXPECT_EQ(rtf_font_text(c.family), c.want) << c.family;
}

}  // namespace
