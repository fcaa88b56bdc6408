// The style routines (the font, colour and justification of an environment
// record, the last referenced record taking over), the caller flags that
// measure_line reports, and put_image's paragraph in the page flow.
#include "engine_fixture.h"
#include "yol/include/style_element.h"

#include "host/core/narrowing.h"

namespace testing_support {
namespace {

class Style : public EngineTest {};

TEST_F(Style, TheRecordsFontColourAndJustification) {
  // This font is recognised by its address; it is never used for measuring.
  FontData own{};
  own.blank_width = 7;
  TestRecord r;
  FontData* font = nullptr;
  int32_t colour = 0x123456;
  char justification = 'L';
  // A fresh record treats its outputs differently: the font is always filled in, from the default
  // if need be, while colour and justification are written only when their slots hold a value.
  set_style_(g_, r.slots, &font, &colour, &justification);
  EXPECT_EQ(font, e_->font) << "the default font when the record has none";
  EXPECT_EQ(colour, 0x123456) << "left as it was";
  EXPECT_EQ(justification, 'L');

  r.slots[envslot::font] = item_ptr(attr::font, &own);
  // The slot's own id is kept and only the type and value change, because the slots are identified
  // by position and id together.
  r.slots[envslot::color] = item_i32(r.slots[envslot::color].id, 0xFF0000);
  r.slots[envslot::horizontal] = item_of(r.slots[envslot::horizontal].id, ty::byte);
  r.slots[envslot::horizontal].v.b = 'C';
  set_style_(g_, r.slots, &font, &colour, &justification);
  EXPECT_EQ(font, &own);
  EXPECT_EQ(colour, 0xFF0000);
  EXPECT_EQ(justification, 'C');

  TestRecord passed;
  // update_style takes the record by address so that it can swap it: the caller passes an empty
  // record and gets back the one referenced last.
  AttributeItem* record = passed.slots;
  g_->last_record = r.slots;
  // Reset so that finding the second font again proves this call wrote it.
  font = nullptr;
  update_style(g_, &record, &font, &colour, &justification, 1);
  EXPECT_EQ(record, r.slots) << "the last referenced record takes over";
  EXPECT_EQ(font, &own);
  EXPECT_EQ(g_->last_record, nullptr) << "flag 1 clears it";
}

// A colour slot's colour record, as a style exports it (by address) or as
// page globals keep it (a byte array): RGB in bytes 8 to 10; one held as a
// name leaves the colour as it was.
TEST_F(Style, ColourRecordsAndColoursHeldAsNames) {
  StyleColour given{};
  given.red = 0x12, given.green = 0x34, given.blue = 0x56;
  // Red is set although the kind says the colour is only a name, so a routine that ignored the
  // kind would give 0xFF0000 instead of leaving 0x010203.
  StyleColour named{};
  named.red = 0xFF;
  named.kind = kColourUnknown;
  unsigned char spec[12] = {};
  spec[8] = 0xAB, spec[9] = 0xCD, spec[10] = 0xEF;
  // Both forms go in through the pointer member; the slot's type tells which layout lies behind
  // it. For example, bytes 0xAB, 0xCD and 0xEF at 8 to 10 join to 0xABCDEF.
  const struct {
    uint16_t type;
    void* record;
    int32_t expect;
  } cases[] = {{ty::v64, &given, 0x123456}, {ty::pointer, spec, 0xABCDEF}, {ty::v64, &named, 0x010203}};
  for (const auto& c : cases) {
    TestRecord r;
    r.slots[envslot::color] = item_of(r.slots[envslot::color].id, c.type);
    r.slots[envslot::color].v.ptr = c.record;
    // The start value is not zero, so a colour left alone can be told from one cleared to black.
    int32_t colour = 0x010203;
    set_style_(g_, r.slots, nullptr, &colour, nullptr);
    EXPECT_EQ(colour, c.expect) << std::hex << c.expect;
  }
}

TEST_F(Style, CharacterSizes) {
  // Starts as a failure so that the 0 checked below must have been written by the call.
  Status s = -1;
  EXPECT_EQ(char_size(g_, e_->font, 'M', &s, 0), 10);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(char_size(g_, e_->font, 'x', &s, 1), 5) << "mode 1: the height";
  EXPECT_EQ(char_size(g_, nullptr, 'x', &s, 0), 0);
  EXPECT_LT(s, 0);
  // An ascent of 8 and a depth of 2 make 10, and 1.2 times that is 12.
  EXPECT_EQ(e_->font->line_height, 12) << "1.2 times ascent and descent without the attribute";
  EXPECT_EQ(e_->font->x_height, 5);
}

TEST_F(Style, CallerFlagsOfMeasureLine) {
  struct Case {
    const char* name;
    std::string text;
    int32_t before;
    int32_t after;
  };
  // The escape byte is a string of its own because "\3" written directly before a digit would be
  // read as a longer octal escape: "\35P" is the single byte 035 followed by P.
  const std::string p = std::string(1, '\3');
  const Case cases[] = {
      {"text", "ab", 0, lineflag::text},
      {"P 5 sets bit 2", "a" + p + "5P", 0, lineflag::text | lineflag::bit2},
      {"P 6 clears it", "a" + p + "6P", lineflag::bit2, lineflag::text},
      {"P 4 reports 0x10", "a" + p + "4P", 0, lineflag::text | lineflag::report_0x10},
      {"raw text is not text", p + "1Rx", 0, 0},
  };
  for (const Case& c : cases) {
    // The flags go in and come out through the same variable, so bit 2 can be carried from one
    // measurement to the next; the P 6 case starts with it set to show that it is removed.
    int32_t flags = c.before;
    LineExtent e{};
    ASSERT_EQ(measure_line(g_, c.text.data(), size32(c.text.size()), nullptr, &e, &flags), 0) << c.name;
    EXPECT_EQ(flags, c.after) << c.name;
  }
  LineExtent e{};
  const std::string indented = "ab" + p + "mcd" + p + "ne";
  ASSERT_EQ(measure_line(g_, indented.data(), size32(indented.size()), nullptr, &e, nullptr), 0);
  // The width is five letters of 10 each: a line break inside the text does not start the sum
  // again.
  EXPECT_EQ(e.width, 50);
  EXPECT_EQ(g_->measure_indent, 0) << "a line break clears the hanging indent";
  // Without a break the indent set by the mark stays in the globals after the call, at the 20
  // units that "ab" takes.
  const std::string marked = "ab" + p + "mcd";
  ASSERT_EQ(measure_line(g_, marked.data(), size32(marked.size()), nullptr, &e, nullptr), 0);
  EXPECT_EQ(g_->measure_indent, 20) << "the position after the mark";
  ASSERT_EQ(measure_line(g_, "x", 1, nullptr, &e, nullptr), 0);
  EXPECT_EQ(e.width, 30) << "the next measurement starts at the indent";
  // The indent would otherwise be added to whatever is measured next with these globals.
  g_->measure_indent = 0;
}

// put_image: a document and an anchor that record what they are sent.
std::vector<std::pair<std::string, int32_t>>& sent() {
  static std::vector<std::pair<std::string, int32_t>> s;
  return s;
}
Status record_call(Object* self, ClassRecord* ctx, int32_t selector, int32_t, AttributeItem*, Callable*) {
  // The class name tells the two receivers apart, so one list holds the calls to both in the order
  // in which they arrive.
  sent().emplace_back(ctx->layout->class_name == "ANCHOR" ? "anchor" : "document", selector);
  (void)self;
  return 0;
}

TEST_F(Style, PutImageAsAParagraph) {
  // Both classes get the same four methods, so a call sent to the wrong object shows up in the
  // list under the wrong name.
  for (const char* name : {"ANCHOR", "DOC"})
    add_test_class({"TIMG", name, "BASE.OBJECT", 8,
                    {{sel::new_page, record_call}, {sel::vspace, record_call}, {sel::format_paragraph, record_call},
                     {sel::flushit, record_call}},
                    {}});
  ASSERT_EQ(host_new_inst("timg", "anchor", &g_->anchor, nullptr, 0, nullptr), 0);
  ASSERT_EQ(host_new_inst("timg", "doc", &g_->document, nullptr, 0, nullptr), 0);
  sent().clear();
  GenString text{};
  ASSERT_EQ(put_image(g_, &text, 0x1 | 0x2), 0);
  // With both flags set, the anchor is asked for a new page before and after the image, and the
  // document does its spacing, paragraph and flush in between.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"anchor", sel::new_page}, {"document", sel::vspace}, {"document", sel::format_paragraph},
      {"document", sel::flushit}, {"anchor", sel::new_page}};
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(g_->image_page, 0);
  host_delete(g_->anchor);
  host_delete(g_->document);
  // The objects are deleted, so the globals must not go on pointing at them.
  g_->anchor = g_->document = nullptr;
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// Text without commands is measured in one piece by next_line; it must give
// what measure_line gives, indent and all.
TEST_F(Style, PlainTextMeasuresAsPieces) {
  EngineGlobals real(false);
  for (PageGlobals* g : {g_, real.g}) {
    for (const char* text : {"", "a", "Hello world", "WAVE fi ffl 0123", "caf\xC3\xA9 \xE2\x84\xA2"}) {
      for (int32_t indent : {0, 37}) {
        LineExtent a{}, b{};
        int32_t fa = 0, fb = 0;
        // The length is in bytes: the accented letter takes two and the trade mark sign three.
        const auto n = static_cast<int32_t>(std::strlen(text));
        g->measure_indent = indent;
        ASSERT_EQ(measure_line(g, text, n, nullptr, &a, &fa), 0);
        // Set again because the indent is both read and changed by measuring; the second routine
        // must start from the same state as the first.
        g->measure_indent = indent;
        ASSERT_EQ(measure_plain(g, text, n, nullptr, &b, &fb), 0);
        // Comparing tuples checks the extent and the caller flags together.
        EXPECT_EQ(std::tie(a.ascent, a.depth, a.width, fa), std::tie(b.ascent, b.depth, b.width, fb)) << text;
      }
    }
    g->measure_indent = 0;
  }
}

}  // namespace
}  // namespace testing_support
