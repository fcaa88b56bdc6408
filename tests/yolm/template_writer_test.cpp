// The stream writer of the template classes: the exact bytes of "_def_".
#include <gtest/gtest.h>

#include <cstring>

#include "host/core/pools.h"
#include "support/class_builder.h"
#include "writer_fixture.h"
#include "yol/include/string_tables.h"
#include "yol/include/template_table.h"

namespace {
using testing_support::WriterTest;

class TemplateWriter : public WriterTest {};

TEST_F(TemplateWriter, EmptyTemplateIsVersionFlagsMaskAndEnd) {
  Object* t = make("template");
  ASSERT_NE(t, nullptr);
  std::memset(template_data(t)->flags, 0, kFlagAreaSize);  // `new` switches two flags on
  ASSERT_EQ(persist(t, "empty"), 0);

  const uint8_t zero[kFlagAreaSize] = {};
  Bytes want;
  base_start(want, zero, zero);
  ASSERT_EQ(want.b.size(), 58u);
  want.i16(614);
  EXPECT_EQ(stored("empty"), want.b);
}

TEST_F(TemplateWriter, SmallTemplateMatchesTheGoldenMember) {
  Object* t = small_template();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(persist(t, "small"), 0);
  EXPECT_EQ(stored("small"), fixture("small_template.def.hex"));

  // The strings the indexes name, in index order.
  IsHandle dir = directory("small", is_access::read);
  StringTable* strings = table(dir, tblmode::read);
  ASSERT_NE(strings, nullptr);
  const char* const texts[] = {"Amount", "Sum", "Total"};
  for (int16_t i = 0; i < 3; ++i) {
    StringHandle h = nullptr;
    ASSERT_EQ(yolrstr(strings, &h, i), 0);
    EXPECT_EQ(text(h), texts[i]);
  }
  EXPECT_EQ(del_table(strings), 0);
  close(dir);
}

TEST_F(TemplateWriter, DerivedAttributesAndTheParentAreNotWritten) {
  Object* parent = make("template");
  Object* t = make("template");
  ASSERT_TRUE(parent && t);
  set_text(t, -268, "derived");
  set_item(t, item_i32(-270, 4));
  attach(t, "Base", parent);          // the parent is attached under its name ...
  template_data(t)->parent = parent;  // ... and linked as the reader links it
  ASSERT_EQ(persist(t, "derived"), 0);

  Bytes want;
  base_start(want, t).i16(614);
  EXPECT_EQ(stored("derived"), want.b);
}

TEST_F(TemplateWriter, AttributesAndExtraItemsInTheirRecords) {
  Object* t = make("template");
  ASSERT_NE(t, nullptr);
  set_text(t, 233, "Base.Parent", tkind::names_template);
  set_item(t, item_i32(attr::decimals, 7));
  // An extra item as the compiler keeps a binding to a macro variable.
  TemplateData* d = template_data(t);
  auto* extra = static_cast<ElementEntry*>(pool_alloc(t->pool, sizeof(ElementEntry), 2));
  ASSERT_NE(extra, nullptr);
  extra->inline_area.nested = item_of(544, ty::handle);
  extra->inline_area.nested.v.ptr = handle("mv");
  extra->item = item_list(256, &extra->inline_area.nested, 1);
  d->extra_list = extra;
  ASSERT_EQ(persist(t, "records"), 0);

  Bytes want;
  base_start(want, t);
  want.i16(628).i32(2).i32(1).i32(0);
  want.i16(623).i16(256).i16(28).i32(1).i16(544).i16(66).i16(0);  // "mv": no kind in the second list
  want.i16(622);  // newest first: 270, then 233 ("Base.Parent") with its kind
  want.i16(270).i16(3).i32(7);
  want.i16(233).i16(66).i16(1).i32(tkind::names_template);
  want.i16(614);
  EXPECT_EQ(stored("records"), want.b);
}

TEST_F(TemplateWriter, ChildClassCodes) {
  const struct {
    const char* cls;
    uint8_t code;  // the low byte of the int16 code; the high byte is 0xFF
  } cases[] = {{"column", 0xFF}, {"header", 0xFE}, {"table", 0xFD}, {"tree", 0xFC}};
  for (const auto& c : cases) {
    Object* t = make("template");
    Object* child = make(c.cls);
    ASSERT_TRUE(t && child) << c.cls;
    attach(t, "Child", child);
    ASSERT_EQ(persist(t, c.cls), 0) << c.cls;
    const std::vector<uint8_t> bytes = stored(c.cls);
    // 628 at 58, 144 at 72, the entry at 74, the link flag at 80, the code at 82.
    ASSERT_GT(bytes.size(), 84u) << c.cls;
    EXPECT_EQ(bytes[82], 0xFF) << c.cls;
    EXPECT_EQ(bytes[83], c.code) << c.cls;
  }
}

TEST_F(TemplateWriter, ChildOfAnotherPackageHasCodeZeroAndAnObjectHeader) {
  testing_support::add_test_class(
      {"MARKUP", "EVENT", "TEMPLATE.TEMPLATE", static_cast<int32_t>(sizeof(TemplateData)), {}, {}});
  Object* t = make("template");
  Object* event = nullptr;
  AttributeItem manager = item_obj(attr::string_manager, manager_);
  ASSERT_EQ(host_new_inst("MARKUP", "EVENT", &event, nullptr, 1, &manager), 0);
  made_.push_back(event);
  attach(t, "Ev", event);
  ASSERT_EQ(persist(t, "event"), 0);

  Bytes want;
  base_start(want, t);
  want.i16(628).i32(0).i32(0).i32(1).i16(144);
  want.i16(0).i16(66).i16(0).i16(0).i16(0);  // entry "Ev", link flag, code 0
  want.i16(143).counted("MARKUP").i16(138).counted("EVENT");
  base_start(want, event).i16(614);
  want.i16(614);
  EXPECT_EQ(stored("event"), want.b);
}

TEST_F(TemplateWriter, TableSectionHoldsTheRawNameEntries) {
  Object* t = make("table");
  ASSERT_NE(t, nullptr);
  auto* head = static_cast<RawNameEntry*>(pool_alloc(t->pool, sizeof(RawNameEntry), 2));
  auto* foot = static_cast<RawNameEntry*>(pool_alloc(t->pool, sizeof(RawNameEntry), 2));
  ASSERT_TRUE(head && foot);
  *head = {foot, handle("Head"), nullptr, 1};
  *foot = {head, handle("Foot"), handle("Note"), 0};
  table_data(t)->lists[2] = {2, 0, nullptr, foot};  // the header list (267), in the order Head, Foot
  ASSERT_EQ(persist(t, "table"), 0);

  Bytes want;
  base_start(want, t).i16(614);  // the view class name is derived: no attribute is written
  want.i16(613).i64(1).i16(267).i16(2);
  want.i16(0).i16(1).i16(0);           // "Head" by reference
  want.i16(1).i16(0).i16(1).i16(2);    // "Foot" with its second text "Note"
  want.i16(614);
  EXPECT_EQ(stored("table"), want.b);
}

// The same writer in the loadable module, which reaches the main module only
// through the class system and the service vector.
class LoadedTemplateWriter : public WriterTest {
 protected:
  LoadedTemplateWriter() { in_process_ = false; }
};

TEST_F(LoadedTemplateWriter, WritesTheGoldenMember) {
  Object* t = small_template();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(persist(t, "loaded"), 0);
  EXPECT_EQ(stored("loaded"), fixture("small_template.def.hex"));
}

TEST_F(TemplateWriter, FailuresAnswerStreamNotWritten) {
  Object* t = make("template");
  ASSERT_NE(t, nullptr);
  AttributeItem no_directory[2] = {item_stream(attr::positional, 0), item_obj(attr::positional, manager_)};
  EXPECT_TRUE(status_is(send(t, sel::persist, no_directory), st::stream_not_written));
  IsHandle dir = directory("failing");
  AttributeItem no_manager[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, nullptr)};
  EXPECT_TRUE(status_is(send(t, sel::persist, no_manager), st::stream_not_written));
  AttributeItem manager[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager_)};
  EXPECT_TRUE(status_is(send(t, sel::persist, *manager), st::stream_not_written));
  AttributeItem no_member[2] = {item_stream(attr::positional, 0), item_ptr(attr::positional, nullptr)};
  EXPECT_TRUE(status_is(send(t, sel::persist_yourself, no_member), st::stream_not_written));
  close(dir);
}

// String indexes are int16: a stream that would need more than 32,767
// strings fails instead of being read back with empty texts.
TEST_F(TemplateWriter, MoreStringsThanAnIndexHoldsFailTheStream) {
  Object* t = make("template");
  ASSERT_NE(t, nullptr);
  TemplateData* d = template_data(t);
  d->declarations = static_cast<Declarations*>(pool_alloc(t->pool, sizeof(Declarations), 2));
  ASSERT_NE(d->declarations, nullptr);
  for (int32_t i = 0; i < 32768; ++i) {
    auto* cell = static_cast<DeclarationCell*>(pool_alloc(t->pool, sizeof(DeclarationCell), 2));
    ASSERT_NE(cell, nullptr);
    cell->name = handle("v" + std::to_string(i));
    cell->next = d->declarations->lists[0];
    d->declarations->lists[0] = cell;
  }
  EXPECT_TRUE(status_is(persist(t, "many"), st::stream_not_written));
}

TEST_F(TemplateWriter, FailedStreamIsNeverTakenForATemplate) {
  // Two templates that hold each other as children: a stream without end.
  Object* t = make("template");
  Object* loop = make("template");
  ASSERT_TRUE(t && loop);
  attach(t, "Loop", loop);
  attach(loop, "Back", t);
  EXPECT_TRUE(status_is(persist(t, "broken"), st::stream_not_written));
  Status s = 0;
  restore("template", "broken", &s);
  EXPECT_TRUE(status_is(s, st::stream_unreadable));
}

}  // namespace
