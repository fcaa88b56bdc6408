// GENDOC.ENVIRONMENT: the slot table, overlay into the specified record, the
// justification defaults, the frame-and-rules word and reference counting.
#include <cstring>

#include "gendoc_fixture.h"
#include "yol/include/control_blocks.h"

namespace testing_support {
namespace {

// These tests make GENDOC.ENVIRONMENT objects out of overlay items and read the outcome directly
// from the specified and resolved slot arrays. The fixture's environment() passes no_resolve, so
// tests of the resolved side send a selector, call a helper or write resolved slots themselves.
// The justification cases also depend on the host options and on this bit of the session block,
// which are shared by the environments made in a test and are therefore set again for each case.
constexpr uint32_t kKeepDecimalAlignment = 0x10000000u;

class Environment : public GendocTest {
 protected:
  // A generic environment overlaid with the items (no `resolve`).
  Object* environment(std::vector<AttributeItem> overlay, int32_t raw = 0) {
    // The overlay item points into the vector's own storage, which ends with this call; the
    // environment is read long after that, so it can't depend on the list staying alive.
    AttributeItem items[4] = {item_obj(attr::env_string_manager, manager_), item_i32(attr::no_resolve, 1),
                              item_i32(attr::raw, raw),
                              item_list(attr::overlay_list, overlay.data(), static_cast<uint16_t>(overlay.size()))};
    Object* e = nullptr;
    // EXPECT, since ASSERT can't be used in a function that returns a value. A failed creation can
    // therefore hand back null, which callers have to check before they touch a slot.
    EXPECT_EQ(host_new_inst("gendoc", "environment", &e, nullptr, 4, items), 0);
    if (e) made_.push_back(e);
    return e;
  }
  static AttributeItem& slot(Object* e, int32_t k) { return genenv_data(e)->specified[k]; }
  // Valid for ty::v64 slots only, where v.ptr leads to a double; in an integer slot the same union
  // holds the number itself.
  static double size_of(const AttributeItem& it) {
    double d = 0;
    std::memcpy(&d, it.v.ptr, sizeof d);
    return d;
  }
};

// Each case overlays one item under the id a caller may use and expects it in the slot under the
// slot's own id. Width 5 given by either alias style lands in slot 37 as id 675, with the integer
// turned into the double 5.0, while font weight 700 stays an i32 in slot 90.
TEST_F(Environment, SlotTableMapsAliasesAndKeepsTheSlotId) {
  struct Case {
    AttributeItem item;
    int32_t slot;
    int16_t id;
    uint16_t type;
  };
  const Case cases[] = {
      {item_i32(attr::width, 5), 37, 675, ty::v64},       // width alias, an integer size
      {item_i32(attr::width_alias_other, 6), 37, 675, ty::v64},       // the other width alias
      {item_i32(attr::font_size, 12), 42, 872, ty::v64},      // fontSize: a size record
      {item_i32(attr::font_weight, 700), 90, 874, ty::i32},     // fontWeight stays an integer
      {item_text(attr::font_face, "Times"), 15, 871, ty::text},
      {item_i32(attr::vertical_alias, 1), 87, 274, ty::v64},      // vertical justification alias (a size outside 90..106)
  };
  for (const Case& c : cases) {
    Object* e = environment({c.item});
    ASSERT_NE(e, nullptr);
    const AttributeItem& it = slot(e, c.slot);
    EXPECT_EQ(it.id, c.id) << c.item.id;
    EXPECT_EQ(it.type, c.type) << c.item.id;
    EXPECT_EQ(it.status, envstatus::inherited) << c.item.id;
    // Text and integer slots hold no double, so the value is compared for size slots only.
    if (c.type == ty::v64) {
      EXPECT_EQ(size_of(it), c.item.v.i32) << c.item.id;
    }
  }
  // 0 is the answer for an id without a slot, negative ids included; 3682 and 3683 are neighbours
  // with different answers.
  EXPECT_EQ(gen_fast_path(103), 0);
  EXPECT_EQ(gen_fast_path(3683), 0);
  EXPECT_EQ(gen_fast_path(3682), 12);
  EXPECT_EQ(gen_fast_path(-1), 0);
  // The ids a bracket reads for itself have no style slot: the manager
  // reads an item with a slot as a style value only.
  for (int16_t id : {attr::style, attr::no_cache, attr::override_no_cache, attr::override_style, attr::raw,
                     attr::depth_value, attr::environment, attr::resolved, attr::element_name_out})
    EXPECT_EQ(gen_fast_path(id), 0) << id;
  EXPECT_EQ(gen_slot_id(29), 0);
  EXPECT_EQ(gen_slot_id(104), 0);
}

TEST_F(Environment, TextValuesAreCopiedIntoTheEnvironment) {
  // A writable array, so that it can change after creation: an environment that kept the pointer
  // would read "Xelvetica".
  char family[] = "Helvetica";
  Object* e = environment({item_text(attr::font_face, family)});
  family[0] = 'X';
  EXPECT_EQ(slot(e, envslot::font_family).text_view(), "Helvetica");
}

TEST_F(Environment, JustificationDefaults) {
  struct Case {
    const char* name;
    std::vector<AttributeItem> items;
    const char* centre_option;  // "" leaves CENTER as it is
    bool keep_decimal;
    char horizontal;
  };
  // A given horizontal letter wins over textAlign, so R with L gives R. Otherwise textAlign is
  // copied, except that D turns into R unless the session bit is set. With no letter, or with A,
  // the CENTER option decides: C under CENTER, L under NOCENTER.
  const Case cases[] = {
      {"no justification, CENTER", {}, "CENTER", false, 'C'},
      {"no justification, NOCENTER", {}, "NOCENTER", false, 'L'},
      {"decimal becomes right", {byte_item(attr::text_align, 'D')}, "", false, 'R'},
      {"decimal kept by the session flag", {byte_item(attr::text_align, 'D')}, "", true, 'D'},
      {"textAlign copied", {byte_item(attr::text_align, 'L')}, "", false, 'L'},
      {"given letter kept", {byte_item(attr::horizontal_justify, 'R'), byte_item(attr::text_align, 'L')}, "", false, 'R'},
      {"automatic", {byte_item(attr::text_align, 'A')}, "NOCENTER", false, 'L'},
  };
  SessionControlBlock* block = yolggcb(session_->context);
  ASSERT_NE(block, nullptr);
  for (const Case& c : cases) {
    // Without the reset, CENTER or NOCENTER from an earlier case would still be in force for the
    // cases that name no option.
    host_options_reset();
    if (*c.centre_option) {
      ASSERT_EQ(host_option_set(c.centre_option, ""), 0);
    }
    // Sets or clears just this bit, so a case that kept decimals doesn't affect the next one and
    // the other session options survive.
    block->options = c.keep_decimal ? (block->options | kKeepDecimalAlignment) : (block->options & ~kKeepDecimalAlignment);
    Object* e = environment(c.items);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(gen_slot_letter(slot(e, envslot::horizontal)), c.horizontal) << c.name;
  }
  block->options &= ~kKeepDecimalAlignment;
}

TEST_F(Environment, VerticalTakesVerticalAlignAndRawKeepsBothAsGiven) {
  Object* e = environment({byte_item(attr::vertical_align, 'T')});
  EXPECT_EQ(gen_slot_letter(slot(e, envslot::vertical)), 'T');
  EXPECT_EQ(slot(e, envslot::vertical_defaulted).v.i32, 1);

  // With raw set, neither letter is carried over: both slots keep type 0, meaning empty, and D
  // isn't turned into R either.
  Object* raw = environment({byte_item(attr::text_align, 'D'), byte_item(attr::vertical_align, 'T')}, 1);
  EXPECT_EQ(slot(raw, envslot::horizontal).type, 0);
  EXPECT_EQ(slot(raw, envslot::vertical).type, 0);
}

TEST_F(Environment, FrameAndRulesWord) {
  struct Case {
    const char* frame;
    const char* rules;
    int32_t word;
  };
  // The frame uses the low four bits: lhs 1, rhs 2, above 4, below 8, so hsides is 4 + 8 = 12 and
  // box is 15. The rules are or-ed in above them, and "all" (0xE000) is "rows" (0xC000) with
  // "cols" (0x2000). Box with rows gives 0xC00F.
  const Case cases[] = {
      {"hsides", nullptr, 12}, {"box", nullptr, 15},      {"border", nullptr, 15}, {"below", nullptr, 8},
      {"vsides", nullptr, 3},  {"void", nullptr, 0},      {"lhs", nullptr, 1},     {"box", "rows", 15 | 0xC000},
      {"above", "all", 4 | 0xE000}, {"rhs", "groups", 2 | 0x8000}, {nullptr, "cols", 0x2000},
  };
  for (const Case& c : cases) {
    std::vector<AttributeItem> items;
    // A null text leaves the item out altogether, which is how rules without a frame are tested.
    if (c.frame) items.push_back(item_text(attr::frame, c.frame));
    if (c.rules) items.push_back(item_text(attr::rules, c.rules));
    Object* e = environment(items);
    ASSERT_EQ(send(e, sel::resolve_rules), 0);
    const AttributeItem& word = genenv_data(e)->resolved[envslot::rules_word];
    EXPECT_EQ(word.id, 679);
    EXPECT_EQ(word.v.i32, c.word) << (c.frame ? c.frame : "-") << " " << (c.rules ? c.rules : "-");
  }
}

TEST_F(Environment, TableStartWithABorderWidthTakesSpacingAndTheBorderColour) {
  struct Case {
    std::vector<AttributeItem> items;
    int32_t word;
    bool colour_copied;
  };
  // A border width of 2 without rules gives the full frame and all rules, and the border colour
  // goes to the background. Naming the rules keeps the frame, adds 0x20000 and copies no colour. A
  // width of 0 gives an empty word.
  const Case cases[] = {
      {{item_i32(attr::border_width, 2)}, 15 | 0xE000, true},
      {{item_i32(attr::border_width, 2), item_text(attr::rules, "rows")}, 15 | 0xC000 | 0x20000, false},
      {{item_i32(attr::border_width, 0)}, 0, false},
  };
  for (const Case& c : cases) {
    Object* e = environment(c.items);
    EnvironmentData* d = genenv_data(e);
    // The rules word is computed from resolved values too, so width and colour are put there by
    // hand before the call.
    d->resolved[envslot::border_width] = item_i32(attr::border_width, gen_slot_int(d->specified[envslot::border_width]));
    d->resolved[envslot::border_color] = item_i32(attr::border_color, 0x112233);
    EXPECT_EQ(genenv_rules_word(d, true, 300), c.word);
    EXPECT_EQ(gen_slot_int(d->resolved[envslot::border_spacing]), c.word ? 2 : 0);
    EXPECT_EQ(d->resolved[envslot::background_color].type == ty::i32, c.colour_copied);
  }
}

// The count goes 1 at creation, 2 after bind, 1 after release, then 0 with keep, which spares the
// object.
TEST_F(Environment, ReleaseWithKeepLeavesTheObjectAtCountZero) {
  Object* e = environment({});
  ASSERT_EQ(send(e, sel::bind), 0);
  EXPECT_EQ(genenv_data(e)->references, 2);
  ASSERT_EQ(send(e, sel::release), 0);
  ASSERT_EQ(send(e, sel::release, {item_i32(attr::keep, 1)}), 0);
  EXPECT_EQ(genenv_data(e)->references, 0);  // still alive: ASan would object otherwise
  // environment() listed the object in made_, so it has to be taken off before the release that
  // destroys it.
  forget(e);
  ASSERT_EQ(send(e, sel::release), 0);  // the last release deletes it
}

TEST_F(Environment, SetStyleFillsTheSpecifiedRecordFromTheStyle) {
  // The weight starts at 1 so that the 7 read below can only come from the style, which replaces a
  // value already specified.
  Object* e = environment({item_i32(attr::font_weight, 1)});
  ASSERT_EQ(send(e, sel::set_style, {item_obj(0, style_elements()["HeaderCell"])}), 0);
  EXPECT_EQ(gen_slot_letter(slot(e, envslot::text_align)), 'C');
  EXPECT_EQ(slot(e, envslot::font_weight).v.i32, 7);
  EXPECT_EQ(genenv_data(e)->resolved[envslot::self].v.obj, e);
}

}  // namespace
}  // namespace testing_support
