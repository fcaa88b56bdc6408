/*
 * Drives template elements through their methods and compares the answers with the TemplateData
 * behind them. Flags come first: they live in two bit arrays, the values and set_mask, and the
 * class remembers an earlier value to go back to. Then come attributes, kept as entries in a
 * linked list with short values inside the entry and longer ones in a buffer. Child objects come
 * last, found by name through an index and tied to the element by references that are cleared when
 * either side is deleted. Objects deleted early go through drop(), because the fixture deletes
 * whatever is still in made_.
 */
#include "yol/include/template_element.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/core/pools.h"
#include "tests/yol/templates/template_fixture.h"

using namespace testing_support;

namespace {
// Ids of the tests' own attributes: an element keeps any attribute it is given.
constexpr int16_t kDerived = 700;  // set negated: stored as derived
// Set with its positive id, so its entry keeps mark 0.
constexpr int16_t kPlain = 701;
constexpr int16_t kTwice = 900;
constexpr int16_t kNested = 596;
using TemplateElement = TemplateTest;

// Flags checked on a new element: 421 and 295 start on, the other three off.
constexpr int16_t kFlags[] = {372, 421, 295, 611, 444};

TEST_F(TemplateElement, NewElementHasItsDefaultFlagsAndNothingSet) {
  Object* e = element();
  ASSERT_NE(e, nullptr);
  const TemplateData* d = template_data(e);
  for (int16_t id : kFlags) EXPECT_EQ(flag(e, id), id == 421 || id == 295) << id;
  EXPECT_TRUE(flag_bit(d->flags, 2) && flag_bit(d->flags, 59));
  // Defaults do not count as set: two flags are on while the mask is empty.
  for (uint8_t b : d->set_mask) EXPECT_EQ(b, 0);
  EXPECT_EQ(d->string_manager, manager_);
  // Called with -2, the function answers the flag's bit number. 295 is bit 59, one of the two
  // found on above.
  EXPECT_EQ(template_flag(e->cls, template_data(e)->flags, template_data(e)->set_mask, 295, -2), 59);
}

TEST_F(TemplateElement, FlagGoesBackToTheValueTheClassRemembered) {
  Object* a = element();
  Object* b = element();
  TemplateData* da = template_data(a);
  // Never set: -3 changes nothing.
  ASSERT_EQ(set(a, {item_flag(372, -3)}), 0);
  EXPECT_FALSE(flag(a, 372));
  EXPECT_FALSE(flag_bit(da->set_mask, 1));
  // The first set remembers the value the flag had (off) for the whole class.
  ASSERT_EQ(set(a, {item_flag(372, 1)}), 0);
  EXPECT_TRUE(flag(a, 372));
  EXPECT_TRUE(flag_bit(da->set_mask, 1));
  // By now the class remembers "off" for this flag, so going back turns it off in b as well and
  // clears the set bit.
  ASSERT_EQ(set(b, {item_flag(372, 1)}), 0);
  ASSERT_EQ(set(b, {item_flag(372, -3)}), 0);
  EXPECT_FALSE(flag(b, 372));
  EXPECT_FALSE(flag_bit(template_data(b)->set_mask, 1));
  // The remembered value is not used up by b going back; a can still return to it.
  ASSERT_EQ(set(a, {item_flag(372, -3)}), 0);
  EXPECT_FALSE(flag(a, 372));
}

TEST_F(TemplateElement, UnknownFlagIsReportedAndTheCallGoesOn) {
  Object* e = element();
  TemplateData* d = template_data(e);
  EXPECT_EQ(template_flag(e->cls, d->flags, d->set_mask, 7001, 1), -1);
  EXPECT_EQ(set(e, {item_flag(7001, 1), item_flag(611, 1)}), 0);
  EXPECT_TRUE(flag(e, 611));
  // One message comes from the direct template_flag call and one from the set, which still went on
  // to 611 and returned 0.
  EXPECT_EQ(logged("M41"), 2);
}

TEST_F(TemplateElement, NegativeIdIsStoredUnderThePositiveIdAsDerived) {
  Object* e = element();
  ASSERT_EQ(set(e, {item_i32(-kDerived, 5), item_i32(kPlain, 6)}), 0);
  EXPECT_EQ(get(e, item_of(700, ty::i32)).v.i32, 5);
  const TemplateData* d = template_data(e);
  EXPECT_EQ(template_find_attribute(d, 700)->mark, 1);
  EXPECT_EQ(template_find_attribute(d, 701)->mark, 0);
  // The sign survives in the mark alone, so a lookup by the negative id finds nothing.
  EXPECT_EQ(template_find_attribute(d, -700), nullptr);
}

TEST_F(TemplateElement, CountedValuesUpTo24BytesStayInline) {
  struct Case {
    size_t length;
    bool inline_value;
  } cases[] = {{0, true}, {24, true}, {25, false}, {300, false}, {10, true}};
  // The same attribute takes all five lengths in turn, so its value moves both ways: 24 bytes stay
  // in the entry, 25 get a buffer with capacity 25, and the last 10 return to the entry with
  // capacity 0.
  Object* e = element();
  for (const auto& c : cases) {
    const std::string text(c.length, 'x');
    ASSERT_EQ(set(e, {item_text(800, text)}), 0) << c.length;
    const ElementEntry* entry = template_find_attribute(template_data(e), 800);
    ASSERT_NE(entry, nullptr);
    // An inline value is a pointer into its own entry. An entry copied to another address would
    // still point at the old one.
    EXPECT_EQ(entry->item.p.ptr == static_cast<const void*>(&entry->inline_area), c.inline_value) << c.length;
    EXPECT_EQ(entry->capacity, c.inline_value ? 0 : static_cast<int32_t>(c.length));
    EXPECT_EQ(get(e, item_of(800, ty::text)).text_view(), text);
  }
  // Set from the entry's own value: the copy reads it before the buffer goes.
  ASSERT_EQ(set(e, {item_text(801, std::string(40, 'y'))}), 0);
  AttributeItem own = get(e, item_of(801, ty::text));
  // Cut to 20 bytes the value fits inline again, so this set moves it out of the 40-byte buffer
  // that own still points into.
  own.v.counted.len = 20;
  ASSERT_EQ(set(e, {own}), 0);
  EXPECT_EQ(get(e, item_of(801, ty::text)).text_view(), std::string(20, 'y'));
}

TEST_F(TemplateElement, SettingTwiceKeepsOneEntry) {
  Object* e = element();
  ASSERT_EQ(set(e, {item_i32(kTwice, 1)}), 0);
  ASSERT_EQ(set(e, {item_i32(kTwice, 2)}), 0);
  const TemplateData* d = template_data(e);
  EXPECT_EQ(d->attribute_count, 1);
  int32_t entries = 0;
  // Walks the list as well, since the counter could be right while a second entry hangs in the
  // chain.
  for (const ElementEntry* x = d->attribute_list; x; x = x->next) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(get(e, item_of(900, ty::i32)).v.i32, 2);
}

TEST_F(TemplateElement, KindNameAndNestedItemAreKept) {
  Object* e = element();
  StringHandle name = handle("Main");
  AttributeItem nested = item_i32(kNested, 42);
  // A list item with one member: the length is in v.counted.len and the members are reached
  // through p.items.
  AttributeItem continued = item_of(901, kContinueList);
  continued.v.counted.len = 1;
  continued.p.items = &nested;
  ASSERT_EQ(set(e, {item_handle(attr::name, name), item_i32(attr::tmpl_kind, tkind::names_template), continued}), 0);
  const TemplateData* d = template_data(e);
  EXPECT_EQ(d->name, name);
  // The kind given next to the name is stored in the name's entry, so there is no separate
  // attribute for it.
  EXPECT_EQ(template_find_attribute(d, attr::name)->inline_area.kind, tkind::names_template);
  EXPECT_EQ(template_find_attribute(d, attr::tmpl_kind), nullptr);
  nested.v.i32 = 0;  // the element holds its own copy
  AttributeItem got = get(e, item_of(901, kContinueList));
  ASSERT_EQ(got.v.counted.len, 1);
  EXPECT_EQ(got.p.items->v.i32, 42);
}

TEST_F(TemplateElement, MissingAttributeFailsItsItemOnly) {
  Object* e = element();
  ASSERT_EQ(set(e, {item_i32(902, 3)}), 0);
  // 903 was not set and carries a leftover 77, which must be cleared. The call returns the failure
  // but still answers 902 behind it, so a caller has to read the status of each item.
  AttributeItem items[2] = {item_i64(903, 77), item_of(902, ty::i32)};
  EXPECT_EQ(send(e, sel::get_attrs, items), st::attr_not_set);
  EXPECT_EQ(items[0].status, st::attr_not_set);
  EXPECT_EQ(items[0].v.i64, 0);
  EXPECT_EQ(items[1].status, 0);
  EXPECT_EQ(items[1].v.i32, 3);
}

TEST_F(TemplateElement, SetObjRepointsAnAttachedName) {
  Object* e = element();
  Object* first = element();
  Object* second = element();
  StringHandle name = handle("child");
  ASSERT_EQ(attach(e, name, first, 1), 0);
  ASSERT_EQ(attach(e, name, second), 0);
  const TemplateData* d = template_data(e);
  // The name keeps its one entry and only the object behind it changes: first loses its reference
  // and second gets it.
  EXPECT_EQ(d->object_count, 1);
  EXPECT_EQ(first->references, nullptr);
  // The object's chain points right into the element's entry, so that entry must stay at its
  // address while the object is attached.
  EXPECT_EQ(second->references, &d->object_list->inline_area.reference);
  // The second attach sent no link item, and the mark is 0 after it although the first attach gave
  // 1.
  EXPECT_EQ(d->object_list->mark, 0);
  EXPECT_EQ(exported(e, item_handle(attr::positional, handle("CHILD"))), second);
  drop(second);  // deleting an attached object clears the element's reference
  EXPECT_EQ(exported(e, item_text(attr::positional, "child")), nullptr);
}

TEST_F(TemplateElement, ExportObjOfAMissingNameAnswersNull) {
  Object* e = element();
  // Starts at -1 so that the 0 below must come from the call: a missing name is no error.
  Status s = -1;
  EXPECT_EQ(exported(e, item_text(attr::positional, "nobody"), &s), nullptr);
  EXPECT_EQ(s, 0);
  AttributeItem one = item_text(attr::positional, "x");
  EXPECT_EQ(send(e, sel::export_obj, one), st::make(0x80008021u));
}

TEST_F(TemplateElement, NamesWithOneCrcAreTwoNames) {
  Object* e = element();
  Object* a = element();
  Object* b = element();
  StringHandle alpha = handle("alpha");
  // "beta" under alpha's text CRC: the index finds alpha's node, the texts differ.
  StringHandleRecord forged = *handle("beta");
  // Just the CRC is changed; the text is still "beta". An index that trusted the CRC alone would
  // repoint alpha's entry to b and leave a count of 1.
  forged.text_crc = alpha->text_crc;
  ASSERT_EQ(attach(e, alpha, a), 0);
  ASSERT_EQ(attach(e, &forged, b), 0);
  EXPECT_EQ(template_data(e)->object_count, 2);
  EXPECT_EQ(exported(e, item_handle(attr::positional, alpha)), a);
  EXPECT_EQ(exported(e, item_handle(attr::positional, &forged)), b);
  EXPECT_EQ(exported(e, item_text(attr::positional, "ALPHA")), a);
}

TEST_F(TemplateElement, ObjectListHoldsTheIndexedObjects) {
  Object* e = element();
  AttributeItem out = item_of(attr::positional, 0);
  ASSERT_EQ(send(e, sel::object_list, out), 0);
  EXPECT_EQ(out.type, 26);
  EXPECT_EQ(out.v.counted.len, 0);
  EXPECT_EQ(out.p.ptr, nullptr);
  Object* a = element();
  Object* b = element();
  ASSERT_EQ(attach(e, handle("a"), a), 0);
  ASSERT_EQ(attach(e, handle("b"), b), 0);
  ASSERT_EQ(send(e, sel::object_list, out), 0);
  ASSERT_EQ(out.v.counted.len, 2);
  auto* objects = static_cast<Object**>(out.p.ptr);
  // The order comes from the index, so either one is accepted.
  EXPECT_TRUE((objects[0] == a && objects[1] == b) || (objects[0] == b && objects[1] == a));
}

// An element in a shared pool gives back every block it took; one in a pool of
// its own leaves no reference to it on the objects it had attached.
TEST_F(TemplateElement, DeleteGivesBackItsMemoryAndReferences) {
  // target is made outside this pool, so the pool's live bytes count e alone. The 100-character
  // text is past the inline limit and takes a block of its own there.
  Pool* shared = wmrpc(0, 4096, 0, session_->context);
  Object* target = element();
  Object* e = element({item_ptr(attr::pool, shared)});
  ASSERT_EQ(set(e, {item_text(910, std::string(100, 'z')), item_i32(911, 1), item_flag(444, 1)}), 0);
  ASSERT_EQ(attach(e, handle("t"), target), 0);
  drop(e);
  // Has to be read before the pool itself is deleted.
  EXPECT_EQ(shared->live_bytes, 0);
  EXPECT_EQ(target->references, nullptr);
  xmpoold(shared);

  Object* own = element();
  ASSERT_EQ(attach(own, handle("t"), target), 0);
  drop(own);
  EXPECT_EQ(target->references, nullptr);
}

}  // namespace
