// The event variables as a tagset sees them: each item of an event_out call
// applied in the form the item map gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "destinations/markup/document/variable_slots.h"

namespace {

// A missing value whose code byte is `code`.
double missing(int8_t code) {
  // The top sixteen bits make the value a NaN and the code goes into bits 40 to 47: -2 is the byte
  // FE and gives FFFFFE0000000000, while 0 leaves FFFF000000000000.
  const uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(static_cast<uint8_t>(code)) << 40);
  double d = 0;
  // Copies the bit pattern unchanged; a numeric conversion would turn it into an ordinary large
  // number.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TEST(VariableSlots, ItemsBecomeVariablesInTheirForms) {
  struct Case {
    const char* what;
    AttributeItem item;
    int32_t variable;
    const char* value;  // null: left unset
  } cases[] = {
      {"text", item_text(292, "A <b> title"), tv::title, "A <b> title"},
      {"cleaned text", item_text(296, "Label"), tv::label, "Label"},
      {"decimal", item_i32(842, 3), tv::colspan, "3"},
      {"negative decimal", item_i32(2755, -42), tv::ref_id, "-42"},
      {"decimal as text", item_text(842, "2"), tv::colspan, "2"},
      {"-1 is absent", item_i32(278, -1), tv::colwidth, nullptr},
      {"0 is not absent", item_i32(278, 0), tv::colwidth, "0"},
      {"type 4", item_i32(103, 4), tv::type, "int"},
      {"type 7", item_i32(103, 7), tv::type, "string"},
      {"type 13", item_i32(103, 13), tv::type, "bool"},
      {"number", item_double(282, 1.5), tv::fuzz, "1.5"},
      {"whole number", item_double(3477, 100), tv::multiplier, "100"},
      {"missing -2", item_double(282, missing(-2)), tv::fuzz, "."},
      {"missing 0", item_double(282, missing(0)), tv::fuzz, " "},
      {"missing -3", item_double(282, missing(-3)), tv::fuzz, "A"},
      {"integer", item_i32(2418, 7), tv::before, "7"},
      {"flag", item_flag(293, 1), tv::hidden, "1"},
      {"nonzero only", item_i32(3889, 0), tv::list_index, nullptr},
      {"positive only", item_i32(3894, -1), tv::page_columns, nullptr},
      {"character", item_text(220, "top"), tv::top, "t"},
      {"1 when nonzero", item_i32(811, 5), tv::nobase, "1"},
      {"0 leaves it unset", item_i32(811, 0), tv::nobase, nullptr},
      {"section by number", item_i32(858, 2), tv::section, "foot"},
      {"section by text", item_text(858, "middle"), tv::section, "middle"},
  };
  for (const Case& c : cases) {
    // Fresh slots for each case, so a variable left unset cannot be hidden by a value from the row
    // before.
    VariableSlots slots;
    slots.begin("cell");
    // True also for the rows that expect no value: the item was recognised even though its value,
    // such as -1 for colwidth, counts as absent.
    EXPECT_TRUE(slots.apply(c.item)) << c.what;
    if (!c.value) {
      EXPECT_FALSE(slots.is_set(c.variable)) << c.what;
      // The null value marks an unset variable and must not reach the text comparison below.
      continue;
    }
    EXPECT_EQ(slots.value(c.variable), c.value) << c.what;
  }
}

TEST(VariableSlots, HowEachSlotIsHeld) {
  VariableSlots slots;
  slots.begin("table");
  EXPECT_EQ(slots.value(tv::event_name), "table");
  // The type is already there after begin, before any item has been applied to this slot.
  EXPECT_EQ(slots[tv::no_wrap].type, ty::i32);
  slots.apply(item_text(153, "x"));
  EXPECT_TRUE(slots[tv::text].cleaned);
  // The slot carries 138 although the item that filled it was 153, so a slot's id cannot be used
  // to find the item it came from.
  EXPECT_EQ(slots[tv::text].id, 138);
  slots.apply(item_i32(3034, 1));
  EXPECT_EQ(slots[tv::is_stacked].type, ty::i32);
  EXPECT_EQ(slots[tv::is_stacked].id, 0);
  slots.apply(item_text(1628, "b"));
  // Item 1628 is held as a single character, so the slot's type is a byte and not a text.
  EXPECT_EQ(slots[tv::position].type, ty::byte);
  // The last item of an id wins; a section text stays before its number.
  slots.apply(item_i32(842, 1));
  // 1 followed by 4 reads "4": the later item replaces the value and adds nothing to it.
  slots.apply(item_i32(842, 4));
  EXPECT_EQ(slots.value(tv::colspan), "4");
  slots.apply(item_text(858, "mine"));
  // With no text set, a number picks the name, as 2 gives "foot" in the table above. Here the text
  // came first, and the later number does not displace it.
  slots.apply(item_i32(858, 0));
  EXPECT_EQ(slots.value(tv::section), "mine");
}

TEST(VariableSlots, ItemsThatSetNothing) {
  VariableSlots slots;
  slots.begin("e");
  // apply answers false for these ids, in contrast to an item that has a variable but carries an
  // absent value.
  for (int16_t id : {int16_t{2442}, int16_t{380}, int16_t{174}, kEventPassedOverItem, int16_t{9}})
    EXPECT_FALSE(slots.apply(item_i32(id, 1))) << id;
  // Checked after the items above, so none of them may have filled one of these variables by a
  // side way.
  for (int16_t v : kAlwaysEmptyVariables) EXPECT_FALSE(slots.is_set(v)) << v;
  slots.begin("e");
  EXPECT_FALSE(slots.is_set(tv::colspan));
}

}  // namespace
