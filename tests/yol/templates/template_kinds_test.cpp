// The column, title and tree templates: their classes and aliases, the flags
// their `new` switches on, and the column's stream section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/parsing/expressions.h"
#include "host/core/pools.h"
#include "tests/yol/templates/template_kinds_fixture.h"
#include "yol/include/template_column.h"

using namespace testing_support;

namespace {

class TemplateKinds : public TemplateKindsTest {};

TEST_F(TemplateKinds, AliasesInAnyCaseAnswerTheTitleClassAndTheTitleKeepsItsName) {
  ClassRecord* title = nullptr;
  ASSERT_EQ(host_find_class("template", "title", &title), 0);
  for (const char* alias : {"footer", "FOOTER", "Header", "note", "NoTe"}) {
    ClassRecord* rec = nullptr;
    EXPECT_EQ(host_find_class("template", alias, &rec), 0) << alias;
    // Comparing record pointers shows that an alias leads to the very record of "title" and not to
    // a separate class that merely looks like it.
    EXPECT_EQ(rec, title) << alias;
  }
  ClassRecord* none = nullptr;
  // "footers" is an alias with one letter more, so a lookup that was content with a matching
  // prefix would fail here.
  EXPECT_TRUE(status_is(host_find_class("template", "footers", &none), st::class_not_found));

  // The element is made through an alias but belongs to the title class. The spelling survives
  // only in attribute 1815, which the caller passes in, and it must come back with its case
  // unchanged.
  Object* footer = make("FoOtEr", {item_text(1815, "FoOtEr")});
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->cls, title);
  AttributeItem created = attribute(footer, 1815, ty::text);
  EXPECT_EQ(created.text_view(), "FoOtEr");
  host_delete(footer);
}

struct NewCase {
  const char* cls;
  std::vector<int32_t> on;  // every other bit is off
  const char* view;         // attribute 620, or null
};

TEST_F(TemplateKinds, NewSwitchesOnTheClassDefaultsOnly) {
  const NewCase cases[] = {
      {"column", {2, 6, 21, 51, 59}, nullptr},
      {"title", {1, 2, 59, 72}, nullptr},
      {"table", {2, 6, 17, 21, 59}, "TABLE_VIEW"},
      {"tree", {2, 59}, "TREE_VIEW"},
  };
  for (const auto& c : cases) {
    Object* e = make(c.cls);
    ASSERT_NE(e, nullptr) << c.cls;
    const TemplateData* d = template_data(e);
    // Walks the whole flag area, so a bit switched on by mistake fails just like a missing
    // default. For "tree", for instance, bits 2 and 59 must be on and the rest off.
    for (int32_t bit = 0; bit < kFlagAreaSize * 8; ++bit) {
      const bool on = std::find(c.on.begin(), c.on.end(), bit) != c.on.end();
      EXPECT_EQ(flag_bit(d->flags, bit), on) << c.cls << " bit " << bit;
      // A default is on in `flags` but stays out of `set_mask`, so the two areas differ right
      // after `new`.
      EXPECT_FALSE(flag_bit(d->set_mask, bit)) << c.cls << " bit " << bit;
    }
    Status s = 0;
    AttributeItem view = attribute(e, 620, ty::text, &s);
    if (c.view) {
      EXPECT_EQ(view.text_view(), c.view) << c.cls;
    } else {
      EXPECT_TRUE(status_is(s, st::attr_not_set)) << c.cls;
    }
    host_delete(e);
  }
  // The flags answer under their attribute ids (column 249 is bit 6, 253 bit 26; table 583 bit 17).
  Object* column = make("column");
  Object* table = make("table");
  EXPECT_NE(attribute(column, 249, ty::flag).p.flag, 0);
  EXPECT_EQ(attribute(column, 253, ty::flag).p.flag, 0);
  EXPECT_NE(attribute(table, 583, ty::flag).p.flag, 0);
  host_delete(column);
  host_delete(table);
}

TEST_F(TemplateKinds, ColumnSectionWithTextOnly) {
  StringTable* t = strings({"Total"});
  Bytes def;
  // The column's own section follows the base section and has the same frame: 613, an i64, the
  // items, 614. Its one item is tag 1811 with string index 0, which the table resolves to "Total".
  base_section(def).i16(613).i64(1).i16(1811).i16(0).i16(614);
  Object* column = make("column");
  ASSERT_EQ(restore(column, def, t), 0);
  AttributeItem text = attribute(column, 1811, ty::handle);
  EXPECT_EQ(this->text(static_cast<StringHandle>(text.v.ptr)), "Total");
  EXPECT_EQ(template_find_attribute(template_data(column), 1811)->inline_area.kind, tkind::plain_text);
  EXPECT_EQ(column_data(column)->expression, nullptr);
  // With no expression in the stream, attribute 283 must answer "not set" rather than succeed with
  // a null pointer.
  Status s = 0;
  attribute(column, 283, ty::pointer, &s);
  EXPECT_TRUE(status_is(s, st::attr_not_set));
  host_delete(column);
}

// The stored image of an expression, cut into pieces of `piece` bytes.
std::vector<std::vector<uint8_t>> image_pieces(const char* source, int32_t piece) {
  Pool* pool = wmrpc(0, 4096, 0, nullptr);
  ExprNode* tree = nullptr;
  EXPECT_EQ(xowrpars(pool, source, static_cast<int32_t>(std::strlen(source)), &tree), 0);
  ExprPieces pieces{};
  EXPECT_EQ(xowtput(tree, pool, &pieces, piece), 0);
  std::vector<std::vector<uint8_t>> out;
  // The bytes are copied into vectors because the pool handed to the parser and to xowtput is
  // deleted before the function returns.
  for (ExprPiece* p = pieces.first; p; p = p->next) out.emplace_back(p->bytes(), p->bytes() + p->length);
  xmpoold(pool);
  return out;
}

int32_t total_of(const std::vector<std::vector<uint8_t>>& pieces) {
  int32_t n = 0;
  for (const auto& p : pieces) n += size32(p.size());
  return n;
}

// Layout: tag 283, the total length, the number of pieces, then each piece behind its own length.
// The total is a separate argument so that a test can store one that disagrees with the pieces.
void put_expression(TemplateKindsTest::Bytes& b, int32_t total, const std::vector<std::vector<uint8_t>>& pieces) {
  b.i16(283).i32(total).i32(size32(pieces.size()));
  for (const auto& p : pieces) {
    b.i32(size32(p.size()));
    for (uint8_t c : p) b.u8(c);
  }
}

TEST_F(TemplateKinds, ColumnExpressionComesBackFromItsPieces) {
  auto pieces = image_pieces("2 * 3 + 1", 8);
  // Guards the test itself: with fewer than three pieces the joining of a middle piece would go
  // untested.
  ASSERT_GT(pieces.size(), 2u);
  Bytes def;
  base_section(def).i16(613).i64(1);
  put_expression(def, total_of(pieces), pieces);
  def.i16(614);
  Object* column = make("column");
  ASSERT_EQ(restore(column, def, strings({})), 0);
  ExprNode* tree = column_data(column)->expression;
  ASSERT_NE(tree, nullptr);
  // The attribute hands out the column's own tree, not a copy of it.
  EXPECT_EQ(attribute(column, 283, ty::pointer).v.ptr, tree);
  ASSERT_EQ(xowrtran(tree), 0);
  ExprResult r{};
  ASSERT_EQ(xoweval(tree, nullptr, &r), 0);
  // 7 also proves the shape of the tree, since 2 * (3 + 1) would give 8.
  EXPECT_EQ(r.number, 7);
  host_delete(column);
}

TEST_F(TemplateKinds, DamagedColumnSectionsAreUnreadable) {
  auto pieces = image_pieces("2 * 3 + 1", 8);
  const int32_t total = total_of(pieces);
  // As long as the real image, so the stored lengths agree and only the content can make the
  // restore fail.
  std::vector<std::vector<uint8_t>> garbage = {std::vector<uint8_t>(static_cast<size_t>(total), 0x5A)};
  struct Case {
    const char* what;
    int32_t total;
    std::vector<std::vector<uint8_t>> pieces;
  };
  const Case cases[] = {
      {"pieces longer than the stored total", total - 8, pieces},
      {"pieces short of the stored total", total + 8, pieces},
      {"negative total", -1, {}},
      {"an image that is no expression", total, garbage},
  };
  for (const auto& c : cases) {
    Bytes def;
    base_section(def).i16(613).i64(1);
    put_expression(def, c.total, c.pieces);
    def.i16(614);
    Object* column = make("column");
    EXPECT_EQ(restore(column, def, strings({})), st::stream_unreadable) << c.what;
    // A failed restore must leave no partly built tree on the column.
    EXPECT_EQ(column_data(column)->expression, nullptr) << c.what;
    host_delete(column);
  }
  Bytes unknown;
  // Here the frame is intact and the fault is tag 999, which the column's section does not know.
  base_section(unknown).i16(613).i64(1).i16(999).i16(614);
  Object* column = make("column");
  EXPECT_EQ(restore(column, unknown, strings({})), st::stream_unreadable);
  host_delete(column);
}

}  // namespace
