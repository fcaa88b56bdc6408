// Templates written by this module and read back by the main module's reader:
// what is restored is what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/parsing/expressions.h"
#include "host/core/pools.h"
#include "writer_fixture.h"
#include "yol/include/conditional_lists.h"
#include "yol/include/template_column.h"
#include "yol/include/template_table.h"

namespace {
using testing_support::WriterTest;

// Objects are built by hand through the pools and setters, written to the store and restored, and
// then compared field by field. The helpers allocate from the pool of the object that will own the
// data, and turn expressions and declarations into text, because restored nodes are new ones and
// cannot be compared by address.
class TemplateRoundTrip : public WriterTest {
 protected:
  ExprNode* tree(Object* owner, std::string_view text) {
    ExprNode* t = nullptr;
    // The parsed nodes are placed in the owner's pool, so they belong with the object they are
    // attached to. A return of 0 means the text was parsed.
    EXPECT_EQ(xowrpars(owner->pool, text.data(), size32(text.size()), &t), 0) << text;
    return t;
  }
  static std::string source(const ExprNode* t) {
    std::string s;
    EXPECT_EQ(expr_source(t, &s), 0);
    return s;
  }
  AttributeItem get(Object* o, int16_t id, uint16_t type) {
    AttributeItem it = item_of(id, type);
    EXPECT_EQ(send(o, sel::get_attrs, it), 0) << id;
    return it;
  }
  std::string get_text(Object* o, int16_t id) { return text(static_cast<StringHandle>(get(o, id, ty::handle).v.ptr)); }
  Object* child(Object* o, std::string_view name) {
    // The first item names the child and the second receives the object.
    AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_obj_out(attr::positional)};
    items[0].v.ptr = handle(name);
    EXPECT_EQ(send(o, sel::export_obj, items), 0);
    return items[1].v.obj;
  }
  template <class T>
  T* from_pool(Object* o) {
    // No constructor runs on this memory, so the caller has to fill in the fields.
    return static_cast<T*>(pool_alloc(o->pool, sizeof(T), 2));
  }
  DeclarationCell* declaration(Object* o, DeclarationCell* next, std::string_view name, std::string_view label) {
    auto* c = from_pool<DeclarationCell>(o);
    *c = {next, handle(name), label.empty() ? nullptr : handle(label)};
    return c;
  }
  std::vector<std::string> names(const DeclarationCell* c) {
    std::vector<std::string> out;
    for (; c; c = c->next) out.push_back(text(c->name) + "=" + (c->text ? text(c->text) : ""));
    // Sorting makes the comparison independent of the order in which the declarations are chained.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TemplateRoundTrip, TableWithChildrenListsAndDeclarations) {
  Object* t = make("table");
  Object* column = make("column");
  Object* header = make("header");
  ASSERT_TRUE(t && column && header);

  set_text(t, 268, "Total");
  set_item(t, item_i32(attr::decimals, 7));
  set_item(t, item_double(271, 2.5));
  set_item(t, item_flag(421, 0));  // flag 421 (bit 2) set off explicitly
  TemplateData* d = template_data(t);
  // The list item points at the nested item inside the same entry, so the binding needs no second
  // allocation.
  auto* extra = from_pool<ElementEntry>(t);
  extra->inline_area.nested = item_of(544, ty::handle);
  extra->inline_area.nested.v.ptr = handle("mv");
  extra->item = item_list(256, &extra->inline_area.nested, 1);
  d->extra_list = extra;
  d->declarations = from_pool<Declarations>(t);
  // The inner call builds the tail, so the chain runs b, then a. Only lists[1] is filled, and the
  // check after the restore expects lists[0] to remain null.
  d->declarations->lists[1] = declaration(t, declaration(t, nullptr, "a", "A label"), "b", "");
  // The first rule pairs its condition with a value expression, the second with a plain string, so
  // both ways of giving a result are written and read back.
  ASSERT_EQ(yolsetf(&d->first_list, t->pool, tree(t, "_val_ > 1"), tree(t, "'big'"), nullptr, nullptr), 0);
  ASSERT_EQ(yolsetf(&d->second_list, t->pool, tree(t, "_val_ < 0"), nullptr, handle("red"), nullptr), 0);

  set_text(column, attr::name, "Amount");
  // Texts set under a negative id are read back from the restored object under the positive one,
  // as with the 577 and 579 of the header.
  set_text(column, -tag::text, "Sum");
  column_data(column)->expression = tree(column, "_val_ * 2 || 'x'");
  set_text(header, attr::name, "Head");
  set_text(header, -577, "First line");
  // Id 578 is left out on purpose of the check: the text under 579 must return under 579 and not
  // move up into the gap.
  set_text(header, -579, "Third line");
  // The names given here are the ones by which the children are looked up after the restore.
  attach(t, "Amount", column);
  attach(t, "Head", header);
  auto* raw = from_pool<RawNameEntry>(t);
  *raw = {raw, handle("Amount"), handle("Label"), 0};
  table_data(t)->lists[kColumnList] = {1, 0, nullptr, raw};

  ASSERT_EQ(persist(t, "round"), 0);
  // This table serves only to reach the trace flags; the bit set through it also governs the
  // restore of another object.
  Object* probe = make("table");
  ASSERT_NE(template_data(probe)->yol.trace, nullptr);
  *template_data(probe)->yol.trace |= kEditRestoreBit;  // declarations are kept for editing only
  Object* r = restore("table", "round");
  *template_data(probe)->yol.trace &= ~kEditRestoreBit;
  ASSERT_NE(r, nullptr);
  const TemplateData* rd = template_data(r);

  EXPECT_EQ(get_text(r, 268), "Total");
  EXPECT_EQ(template_find_attribute(rd, 268)->inline_area.kind, tkind::plain_text);
  EXPECT_EQ(get(r, 270, ty::i32).v.i32, 7);
  EXPECT_EQ(get(r, 271, ty::dbl).v.d, 2.5);
  // Both areas are compared in full, so flag 421 has to come back as explicitly off and not as
  // unset.
  EXPECT_TRUE(std::equal(rd->flags, rd->flags + kFlagAreaSize, d->flags));
  EXPECT_TRUE(std::equal(rd->set_mask, rd->set_mask + kFlagAreaSize, d->set_mask));
  ASSERT_NE(rd->extra_list, nullptr);
  EXPECT_EQ(rd->extra_list->item.id, 256);
  ASSERT_EQ(rd->extra_list->item.type, ty::list);
  EXPECT_EQ(rd->extra_list->item.p.items[0].id, 544);
  EXPECT_EQ(text(static_cast<StringHandle>(rd->extra_list->item.p.items[0].v.ptr)), "mv");
  ASSERT_NE(rd->declarations, nullptr);
  EXPECT_EQ(rd->declarations->lists[0], nullptr);
  EXPECT_EQ(names(rd->declarations->lists[1]), (std::vector<std::string>{"a=A label", "b="}));

  ASSERT_TRUE(rd->first_list && rd->second_list);
  EXPECT_EQ(source(rd->first_list->condition), source(d->first_list->condition));
  EXPECT_EQ(source(rd->first_list->value), source(d->first_list->value));
  EXPECT_EQ(rd->first_list->next, nullptr);
  EXPECT_EQ(source(rd->second_list->condition), source(d->second_list->condition));
  EXPECT_EQ(text(rd->second_list->string), "red");

  Object* rc = child(r, "Amount");
  Object* rh = child(r, "Head");
  ASSERT_TRUE(rc && rh);
  EXPECT_EQ(rc->cls->layout->name, "TEMPLATE.COLUMN");
  EXPECT_EQ(get_text(rc, tag::text), "Sum");
  ASSERT_NE(column_data(rc)->expression, nullptr);
  EXPECT_EQ(source(column_data(rc)->expression), source(column_data(column)->expression));
  // An object made as "header" reports the layout name TEMPLATE.TITLE.
  EXPECT_EQ(rh->cls->layout->name, "TEMPLATE.TITLE");
  EXPECT_EQ(get_text(rh, 577), "First line");
  EXPECT_EQ(get_text(rh, 579), "Third line");

  // Before writing, the column list was a raw ring with no records; after the restore it is an
  // array of records.
  const TableNameList& list = table_data(r)->lists[kColumnList];
  ASSERT_EQ(list.record_count, 1);
  EXPECT_EQ(text(list.records[0].name), "Amount");
  EXPECT_EQ(text(list.records[0].second), "Label");
  EXPECT_EQ(list.records[0].by_reference, 0);
  // The record must point at the very object that the lookup by name returned, not at an equal
  // copy.
  EXPECT_EQ(list.records[0].element, rc);
}

TEST_F(TemplateRoundTrip, RestoredGoldenTemplateWritesTheSameBytes) {
  Object* t = small_template();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(persist(t, "first"), 0);

  // The edit bit is not set here, so this is the plain restore.
  Object* r = restore("template", "first");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(persist(r, "second"), 0);
  EXPECT_EQ(stored("second"), stored("first"));
  // Comparing the two streams alone would pass if both were wrong in the same way; the fixture
  // ties them to fixed bytes.
  EXPECT_EQ(stored("second"), fixture("small_template.def.hex"));
}

}  // namespace
