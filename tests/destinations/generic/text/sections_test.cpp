/*
 * Checks the order in which a text document releases what was written into its sections: text held
 * back, put in later at an insertion point, or copied from one section to another. Each test makes
 * a document, sends it selectors through wobmth, compares written() with the expected text and
 * finishes the document. The document keeps the current section and writing position between
 * calls, so where a piece of text lands depends on the calls before it.
 */
#include "destinations/generic/include/text/sections.h"

#include <string>

#include "document_fixture.h"

#include "host/core/narrowing.h"

namespace {
using textout_test::DocumentTest;

AttributeItem item_i16(int16_t id, int16_t v) {
  AttributeItem it = item_of(id, ty::i16);
  it.v.i16 = v;
  return it;
}

class Sections : public DocumentTest {
 protected:
  // Opens a section; its number and, when asked, a reference to a first insertion point.
  static int16_t new_section(Object* doc, bool hold, int64_t* reference = nullptr) {
    std::vector<AttributeItem> items;
    // The item carries 0 and the section is held all the same, so its presence counts here, not
    // its value.
    if (hold) items.push_back(item_i32(attr::hold, 0));
    if (reference) items.push_back(item_i64(attr::reference_out, 0));
    EXPECT_EQ(wobmth(doc, nullptr, sel::new_section, size32(items.size()), items.data()), 0);
    // The call writes the key into the item it was given, so it is read back from the same vector
    // afterwards.
    for (const AttributeItem& it : items)
      if (it.id == attr::reference_out) *reference = it.v.i64;
    return genio_doc(doc)->section_counter;
  }
  // The items are a copy that ends with the call, so a value written back is lost; tests that need
  // one call wobmth with their own item.
  static Status call(Object* doc, int32_t selector, std::vector<AttributeItem> items = {}) {
    return wobmth(doc, nullptr, selector, size32(items.size()), items.data());
  }
  static Object* current(Object* doc) { return genio_doc(doc)->current_section; }
  static Status text(Object* doc, std::string_view t) { return put(doc, t, {item_i32(attr::keep_blanks, 1)}); }
};

TEST_F(Sections, HeldSectionComesOutOnlyAtClose) {
  Object* doc = make_document();
  ASSERT_EQ(text(doc, "a"), 0);
  new_section(doc, true);
  ASSERT_EQ(text(doc, "H"), 0);
  // Without the force item, flushing a held section answers 0 but releases nothing.
  EXPECT_EQ(call(doc, sel::flush_section, {item_obj(0, current(doc))}), 0);
  EXPECT_EQ(written(), "a");
  EXPECT_EQ(call(doc, sel::close), 0);
  EXPECT_EQ(written(), "aH");
  finish(doc);
}

TEST_F(Sections, InsertionPointTextPrecedesLaterText) {
  Object* doc = make_document();
  int64_t reference = 0;
  new_section(doc, false, &reference);
  ASSERT_EQ(text(doc, "after"), 0);
  ASSERT_EQ(call(doc, sel::start_insertion, {item_i64(0, reference)}), 0);
  ASSERT_EQ(text(doc, "inside "), 0);
  ASSERT_EQ(call(doc, sel::end_insertion), 0);
  EXPECT_EQ(written(), "inside after");  // complete, so written out at once
  EXPECT_EQ(current(doc), nullptr);
  // The section is gone: its reference fails with a status.
  EXPECT_EQ(call(doc, sel::start_insertion, {item_i64(0, reference)}), tst::no_section);
  ASSERT_EQ(text(doc, "!"), 0);  // with no section open, text goes to the stream
  EXPECT_EQ(call(doc, sel::close), 0);
  EXPECT_EQ(written(), "inside after!");
  finish(doc);
}

TEST_F(Sections, OnlyTheOldestSectionIsWrittenOut) {
  Object* doc = make_document();
  new_section(doc, true);
  ASSERT_EQ(text(doc, "1"), 0);
  // Taken now, because opening the next section changes current_section.
  Object* first = current(doc);
  new_section(doc, false);
  ASSERT_EQ(text(doc, "2"), 0);
  EXPECT_EQ(call(doc, sel::flush_section, {item_obj(0, current(doc)), item_i32(attr::force, 1)}), 0);
  EXPECT_EQ(written(), "");
  // Forcing the oldest section out also releases the second, which is not held and has no open
  // insertion point: "1", then "2".
  EXPECT_EQ(call(doc, sel::flush_section, {item_obj(0, first), item_i32(attr::force, 1)}), 0);
  EXPECT_EQ(written(), "12");
  finish(doc);
}

TEST_F(Sections, DeferredCopyLandsWhenTheSourceIsResolved) {
  Object* doc = make_document();
  int64_t point = 0;
  const int16_t source = new_section(doc, false, &point);
  ASSERT_EQ(text(doc, "X"), 0);
  const int16_t target = new_section(doc, true);
  ASSERT_EQ(text(doc, "<"), 0);
  // The source still has an insertion point: the copy waits in the target.
  ASSERT_EQ(call(doc, sel::copy_section, {item_i32(0, source), item_i16(attr::section_number_item, target)}), 0);
  ASSERT_EQ(text(doc, ">"), 0);
  EXPECT_EQ(written(), "");
  ASSERT_EQ(call(doc, sel::start_insertion, {item_i64(0, point)}), 0);
  ASSERT_EQ(text(doc, "P"), 0);
  ASSERT_EQ(call(doc, sel::end_insertion), 0);
  EXPECT_EQ(written(), "PX");
  EXPECT_EQ(call(doc, sel::close), 0);
  EXPECT_EQ(written(), "PX<PX>");
  finish(doc);
}

TEST_F(Sections, GotoInsertionKeepsThePointStartInsertionTakesIt) {
  Object* doc = make_document();
  int64_t point = 0;
  new_section(doc, false, &point);
  ASSERT_EQ(text(doc, "end"), 0);
  // Text goes in before the point, which stays behind it, so two visits give "a", then "ab", ahead
  // of "end".
  for (const char* t : {"a", "b"}) {
    ASSERT_EQ(call(doc, sel::goto_insertion, {item_i64(0, point)}), 0);
    ASSERT_EQ(text(doc, t), 0);
    ASSERT_EQ(call(doc, sel::goto_end), 0);
  }
  ASSERT_EQ(call(doc, sel::start_insertion, {item_i64(0, point)}), 0);
  ASSERT_EQ(text(doc, "c"), 0);
  // The key is used up when the insertion starts, so it already fails while that insertion is
  // still open.
  EXPECT_EQ(call(doc, sel::start_insertion, {item_i64(0, point)}), tst::no_section);
  ASSERT_EQ(call(doc, sel::end_insertion), 0);
  EXPECT_EQ(written(), "abcend");
  finish(doc);
}

// Keys of insertion points are never given twice, even after one was filled.
TEST_F(Sections, InsertionPointKeysAreUnique) {
  Object* doc = make_document();
  int64_t first = 0;
  new_section(doc, false, &first);
  AttributeItem second = item_i64(0, 0);
  ASSERT_EQ(wobmth(doc, nullptr, sel::insertion_point, 1, &second), 0);
  ASSERT_EQ(call(doc, sel::start_insertion, {item_i64(0, first)}), 0);  // consumes the first
  ASSERT_EQ(text(doc, "1"), 0);
  // Goes to the end of the text inserted at the first point, not of the section, so the third
  // point falls between "1" and the second point.
  ASSERT_EQ(call(doc, sel::goto_end), 0);
  AttributeItem third = item_i64(0, 0);
  ASSERT_EQ(wobmth(doc, nullptr, sel::insertion_point, 1, &third), 0);
  // A key taken from the number of points still waiting would repeat here: two made, one used, so
  // the next would be number two again.
  EXPECT_NE(third.v.i64, second.v.i64);
  for (auto [reference, t] : {std::pair{second.v.i64, "2"}, std::pair{third.v.i64, "3"}}) {
    ASSERT_EQ(call(doc, sel::start_insertion, {item_i64(0, reference)}), 0);
    ASSERT_EQ(text(doc, t), 0);
  }
  ASSERT_EQ(call(doc, sel::end_insertion), 0);
  EXPECT_EQ(written(), "132");  // the third point was made while writing at the first
  finish(doc);
}
}  // namespace
