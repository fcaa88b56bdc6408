/*
 * These tests check how a text-output environment turns the values in its specified record into
 * the values in its resolved record. Most of them build an environment that has not been resolved
 * yet, write items straight into specified slots, send resolve and read the same slot numbers back
 * from resolved. The setting passed at creation selects between two output forms, so many cases
 * run or are listed under both 0 and 1. The last tests cover the table, row and cell objects that
 * share a document's write interface, and the step that replaces bare font sizes with words after
 * resolution.
 */
#include "destinations/generic/include/text/environment.h"

#include <bit>
#include <cmath>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/text/font_size_words.h"
#include "destinations/generic/include/text/tables.h"
#include "yol/include/style_element.h"
#include "document_fixture.h"

namespace {
using textout_test::DocumentTest;

// Shared by the tests in this process, so SetUp zeroes it before each one; a test can then compare
// it with an absolute count.
int g_deletes = 0;
// Counts the call, then passes the delete on starting from the parent of context, so the inherited
// clean-up still runs and this function is not entered again.
Status counted_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  ++g_deletes;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

class TextClasses : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    g_deletes = 0;
    using testing_support::add_test_class;
    // The instance size has to cover EnvironmentData, because genenv_data hands that part of the
    // object to the code under test.
    add_test_class(
        {"GENDOC", "ENVIRONMENT", "BASE.OBJECT", int32_t(sizeof(EnvironmentData)), {{sel::set_style, nullptr}}, {}});
    for (const char* name : {"TABLE", "TROW", "TCELL", "FONT", "COLOR", "ENV_MGR"})
      add_test_class({"GENDOC", name, "BASE.OBJECT", 40, {}, {}});
    add_test_class({"YOL", "COUNTED", "YOL.STREAM", int32_t(sizeof(StreamData)), {{sel::delete_, counted_delete}}, {}});
    // STYLE has a name attribute and NAMELESS has none; the set_style test depends on that one
    // difference.
    add_test_class(
        {"TEST", "STYLE", "BASE.OBJECT", 8, {}, {{attr::name, 0, attraccess::read_write, ty::handle, 0, 0, 0}}});
    add_test_class({"TEST", "NAMELESS", "BASE.OBJECT", 8, {}, {}});
  }
  // Passing no_resolve leaves the new environment unresolved, so a test can fill the specified
  // slots first and then send resolve itself.
  Object* environment(int32_t setting) {
    return new_object("genio", "environment", {item_i32(attr::no_resolve, 1), item_i32(attr::style_flag, setting)});
  }
  // Only the address of the record is stored, so the caller's SizeRecord must stay alive until
  // resolve has read it.
  static void set_size(Object* env, int32_t slot, SizeRecord* r) {
    AttributeItem& it = genio_env(env)->specified[slot];
    it = item_of(gen_slot_id(slot), ty::v64);
    it.v.ptr = r;
  }
  // Returns a copy, so the text stays usable after the slot is rewritten. A wrong type is reported
  // with the slot number but does not stop the test.
  static std::string text_of(Object* env, int32_t slot) {
    const AttributeItem& it = genio_env(env)->resolved[slot];
    EXPECT_EQ(it.type, ty::text) << slot;
    return std::string(it.text_view());
  }
};

// With setting 0, font sizes become numbers from a small scale and margins become plain numbers;
// with setting 1 they carry a unit. Two of unit 2 give "144pt", so one is 72 points, which is why
// 1 of unit 2 and 30 points both reach "7". One of unit 2 is 100 as a margin, so 10 points are 10
// / 72 * 100 = 13.9, written "13": the fraction is dropped, not rounded.
TEST_F(TextClasses, LengthsInBothModes) {
  struct Case {
    int32_t setting;
    int32_t slot;
    double value;
    int32_t unit;
    const char* expect;
  } cases[] = {
      {0, envslot::font_size, 12, 1, "4"},       {0, envslot::font_size, 30, 1, "7"},
      {0, envslot::font_size, 1, 2, "7"},        {0, envslot::font_size, 0.25, 2, "6"},
      {1, envslot::font_size, 4, 0, "12pt"},     {1, envslot::font_size, 0, 0, "0pt"},
      {1, envslot::font_size, 2, 2, "144pt"},    {1, envslot::font_size, 50, 6, "5cm"},
      {1, envslot::font_size, 1, 10, "12pt"},    {0, envslot::margin_left, 1, 2, "100"},
      {0, envslot::margin_left, 2.54, 3, "100"}, {0, envslot::margin_left, 10, 1, "13"},
      {0, envslot::margin_left, 3, 9, "6"},      {0, envslot::margin_left, 7, 4, "7px"},
      {0, envslot::margin_left, 50, 5, "50%"},   {0, envslot::margin_left, 2, 8, "2"},
      {1, envslot::margin_left, 7, 0, "7px"},    {1, envslot::margin_left, 5, 6, "5mm"},
      {0, envslot::border_spacing, 3, 1, "3pt"},
  };
  for (const Case& c : cases) {
    Object* env = environment(c.setting);
    SizeRecord r{c.value, c.unit, 0, nullptr};
    set_size(env, c.slot, &r);
    ASSERT_EQ(wobmth(env, nullptr, sel::resolve, 0, nullptr), 0);
    EXPECT_EQ(text_of(env, c.slot), c.expect) << c.setting << " " << c.slot << " " << c.value << " " << c.unit;
    host_delete(env);
  }
}

TEST_F(TextClasses, KeywordsLettersProtectionAndCopies) {
  for (int32_t setting : {0, 1}) {
    Object* env = environment(setting);
    AttributeItem* s = genio_env(env)->specified;
    s[envslot::font_weight] = item_i32(gen_slot_id(envslot::font_weight), 5);
    s[envslot::font_style] = item_i32(gen_slot_id(envslot::font_style), 2);
    s[envslot::font_stretch] = item_i32(gen_slot_id(envslot::font_stretch), 9);  // out of range: nothing
    // Slots 94 and 95 show the two switch texts, "yes" for 1 and "no" for 0; slot 96 is left unset
    // and must come out as "auto".
    s[94] = item_i32(gen_slot_id(94), 1);
    s[95] = item_i32(gen_slot_id(95), 0);
    s[envslot::font_family] = item_text(gen_slot_id(envslot::font_family), "Arial");
    // A packed colour holds red in its highest byte, so 0xFF8000 reads in the same order as
    // "#FF8000".
    s[envslot::background_color] = item_i32(gen_slot_id(envslot::background_color), 0xFF8000);
    // As a style exports it: the address of the colour's record.
    StyleColour yellow{};
    yellow.red = 0xFF, yellow.green = 0xFF, yellow.blue = 0x00;
    s[envslot::color] = item_of(gen_slot_id(envslot::color), ty::v64);
    s[envslot::color].v.ptr = &yellow;
    AttributeItem seven = item_of(gen_slot_id(18), ty::v64);
    s[18] = seven;
    ASSERT_EQ(wobmth(env, nullptr, sel::resolve, 0, nullptr), 0);
    const AttributeItem* r = genio_env(env)->resolved;
    EXPECT_EQ(text_of(env, envslot::font_weight), "bold");
    // The one expectation here that depends on the setting: the same value 2 has a different word
    // in each form.
    EXPECT_EQ(text_of(env, envslot::font_style), setting ? "oblique" : "slant");
    EXPECT_EQ(text_of(env, envslot::font_stretch), "");
    EXPECT_EQ(text_of(env, 94), "yes");
    EXPECT_EQ(text_of(env, 95), "no");
    EXPECT_EQ(text_of(env, 96), "auto");
    EXPECT_EQ(text_of(env, envslot::font_family), "Arial");
    EXPECT_EQ(text_of(env, envslot::background_color), "#FF8000");
    EXPECT_EQ(text_of(env, envslot::color), "#FFFF00");
    EXPECT_EQ(text_of(env, 18), "");  // a pointer is no text: reported, left empty
    EXPECT_EQ(text_of(env, 1), "");
    // Slots that were given nothing still resolve to typed defaults, and not all of them are
    // texts: here a byte, then a zero byte and a double.
    EXPECT_EQ(r[89].type, ty::byte);
    EXPECT_EQ(r[89].v.b, 'l');
    EXPECT_EQ(r[envslot::horizontal].v.b, 0);
    EXPECT_EQ(r[48].type, ty::dbl);
    EXPECT_EQ(r[48].v.d, 1.0);
    host_delete(env);
  }
  // One line for slot 18 in each of the two rounds. The out-of-range font_stretch must therefore
  // stay empty without adding this message.
  EXPECT_EQ(count_lines_with("cannot be written as text"), 2);
}

// A given protection is stored as its value plus 2, so -1, 0 and 1 become 1, 2 and 3. That leaves
// 0 free to mean that none was given, which the final environment checks.
TEST_F(TextClasses, ProtectionBecomesTheValueTheCleaningReads) {
  for (auto [given, expect] : {std::pair{-1, 1}, std::pair{0, 2}, std::pair{1, 3}}) {
    Object* env = environment(0);
    genio_env(env)->specified[97] = item_i32(attr::protection, given);
    ASSERT_EQ(wobmth(env, nullptr, sel::resolve, 0, nullptr), 0);
    EXPECT_EQ(genio_env(env)->resolved[97].type, ty::i32);
    EXPECT_EQ(genio_env(env)->resolved[97].v.i32, expect);
    host_delete(env);
  }
  Object* env = environment(0);
  ASSERT_EQ(wobmth(env, nullptr, sel::resolve, 0, nullptr), 0);
  EXPECT_EQ(genio_env(env)->resolved[97].v.i32, 0);
  host_delete(env);
}

TEST_F(TextClasses, NewResolvesAndHandsOutBothRecords) {
  AttributeItem resolved = item_of(attr::resolved, 0), style = item_of(attr::specified, 0);
  Object* env = new_object("genio", "environment", {resolved, style});
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(text_of(env, 94), "auto");  // resolved at creation
  host_delete(env);
}

// The record is reduced only when the setting is nonzero and the style has a name. Slots 1 and 97
// survive even then, while the font family loses its type but keeps its slot id.
TEST_F(TextClasses, SetStyleKeepsWhatStyleSheetsDoNotCarry) {
  Object* style = new_object("test", "style");
  Object* nameless = new_object("test", "nameless");
  struct Case {
    int32_t setting;
    Object* style;
    bool reduced;
  } cases[] = {{1, style, true}, {0, style, false}, {1, nameless, false}};
  for (const Case& c : cases) {
    Object* env = environment(c.setting);
    // This pointer is taken before set_style and read after it, so set_style must change the
    // record in place.
    AttributeItem* s = genio_env(env)->specified;
    s[1] = item_text(gen_slot_id(1), "before");
    s[envslot::font_family] = item_text(gen_slot_id(envslot::font_family), "Arial");
    s[97] = item_i32(attr::protection, 1);
    AttributeItem it = item_obj(0, c.style);
    EXPECT_EQ(wobmth(env, nullptr, sel::set_style, 1, &it), 0);
    EXPECT_EQ(s[1].type, ty::text);
    EXPECT_EQ(s[97].type, ty::i32);
    EXPECT_EQ(s[envslot::font_family].type, c.reduced ? 0 : ty::text) << c.setting;
    EXPECT_EQ(s[envslot::font_family].id, gen_slot_id(envslot::font_family));
    host_delete(env);
  }
  host_delete(style);
  host_delete(nameless);
}

TEST_F(TextClasses, TablesRowsAndCellsReachTheDocumentsWriteInterface) {
  Object* doc = make_document();
  WriteInterface* iface = genio_doc(doc)->iface_pointer;
  Object* table = new_object("genio", "table", {item_obj(attr::document, doc)});
  Object* row = new_object("genio", "trow", {item_obj(attr::document, doc)});
  Object* cell = new_object("genio", "tcell", {item_obj(attr::document, doc), item_i32(attr::stream, 7)});
  ASSERT_TRUE(table && row && cell);
  EXPECT_EQ(genio_table(table)->iface, iface);
  EXPECT_EQ(genio_trow(row)->iface, iface);
  EXPECT_EQ(genio_tcell(cell)->iface, iface);
  EXPECT_EQ(genio_tcell(cell)->stream, 7);
  // Text through a cell's interface reaches the document's stream.
  const PutEntry entries[] = {{"cell", 4, 0, 0}, {nullptr, 0, -1, 0}};
  // The entry with a null text and length -1 ends the list. The text goes out through the
  // document, so it is checked only after the close below.
  EXPECT_EQ(iface->putit(iface->state, nullptr, entries), 0);
  // Cell attributes, and the object the cell owns.
  ASSERT_EQ(send(cell, sel::set_attrs, item_text(attr::label, "label")), 0);
  ASSERT_EQ(send(cell, sel::set_attrs, item_i32(attr::format_width, 12)), 0);
  AttributeItem got[] = {item_of(attr::label, ty::text), item_of(attr::format_width, ty::i32)};
  ASSERT_EQ(wobmth(cell, nullptr, sel::get_attrs, 2, got), 0);
  EXPECT_EQ(got[0].text_view(), "label");
  EXPECT_EQ(got[1].v.i32, 12);
  // Placed in the field directly, so deleting the cell must also delete this object; the counter
  // going from 0 to 1 shows it happened exactly once.
  genio_tcell(cell)->owned = new_object("yol", "counted");
  EXPECT_EQ(host_delete(cell), 0);
  EXPECT_EQ(g_deletes, 1);
  host_delete(row);
  host_delete(table);
  for (const char* name : {"font", "color", "env_mgr"}) EXPECT_NE(new_object("genio", name), nullptr) << name;
  EXPECT_EQ(wobmth(doc, nullptr, sel::close, 0, nullptr), 0);
  EXPECT_EQ(written(), "cell");
  finish(doc);
}

// The markup and HTML environments hand a bare font size 1 to 7 on as its
// CSS word, when either switch is set; any other size keeps the form the
// text-output resolution gave it.
TEST_F(TextClasses, BareFontSizesBecomeWords) {
  // These bits form a NaN, for which every ordered comparison is false, so it needs its own case
  // beside the sizes outside the range.
  const double kMissing = std::bit_cast<double>(uint64_t{0xFFFFFE0000000000u});
  struct Case {
    int32_t setting;
    bool generic_switch;
    double value;
    int32_t unit;
    const char* expect;
  } cases[] = {
      {1, false, 3, 0, "small"},     {1, false, 4, 0, "medium"},  {1, false, 3.9, 0, "small"},
      {0, true, 0.5, 0, "xx-small"}, {1, true, 12, 0, "xx-large"}, {1, false, 7, 0, "xx-large"},
      {1, false, 12, 1, "12pt"},     {0, false, 4, 0, "9"},        {1, false, kMissing, 0, "."},
  };
  // Unitless sizes lose their fraction, so 3.9 gives the word for 3, and those beyond the ends
  // take the nearest end word: 0.5 gives "xx-small" and 12 gives "xx-large". A size with a unit,
  // such as 12 points, is left alone.
  for (const Case& c : cases) {
    Object* env = environment(c.setting);
    SizeRecord r{c.value, c.unit, 0, nullptr};
    set_size(env, envslot::font_size, &r);
    ASSERT_EQ(wobmth(env, nullptr, sel::resolve, 0, nullptr), 0);
    // Must be read before the word step, which may overwrite the same slot.
    const std::string inherited = text_of(env, envslot::font_size);
    genio_font_size_words(genenv_data(env), c.generic_switch, genio_env(env)->setting != 0);
    const std::string got = text_of(env, envslot::font_size);
    // In the table "9" and "." are markers for "unchanged", not expected texts; those rows, and
    // rows with a unit, are compared with the text saved before the step.
    if (std::string_view(c.expect) == "9" || std::string_view(c.expect) == "." || c.unit != 0)
      EXPECT_EQ(got, inherited) << c.value;  // what the resolution gave, unchanged
    else
      EXPECT_EQ(got, c.expect) << c.value;
    host_delete(env);
  }
  // An unset font size is marked a text and keeps what the resolution left.
  Object* env = environment(1);
  ASSERT_EQ(wobmth(env, nullptr, sel::resolve, 0, nullptr), 0);
  genio_font_size_words(genenv_data(env), true, true);
  EXPECT_EQ(genio_env(env)->resolved[envslot::font_size].type, ty::text);
  EXPECT_EQ(genio_size_word(2.5), "x-small");
  host_delete(env);
}

}  // namespace
