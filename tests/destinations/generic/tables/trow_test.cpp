// GENDOC.TROW over recording cells that answer a fixed measured block: the
// row height and the cells' places for top, centre and bottom cells, edge
// changes, identifier-cell edges, and the failure loop.
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "host/core/faults.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "../engine/engine_fixture.h"

namespace testing_support {
namespace {

struct StubCell {
  int32_t references = 1;
  int32_t edges = 0;
  int32_t rule_bits = 0;
  LineBox box{};
  int32_t above = -1, below = -1;
  int32_t flagged = 0;  // answered as item 3116 of a measure
  bool silent_rules = false;  // set_rules answers no rule bits
};
std::map<Object*, StubCell>& cells() {
  static std::map<Object*, StubCell> c;
  return c;
}
std::vector<Object*>& made() {
  static std::vector<Object*> v;
  return v;
}
LineBox& next_box() {
  static LineBox b{};
  return b;
}
int32_t& next_flagged() {
  static int32_t f = 0;
  return f;
}

Status cell_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  cells()[items[0].v.obj] = StubCell{};
  cells()[items[0].v.obj].box = next_box();
  cells()[items[0].v.obj].flagged = next_flagged();
  made().push_back(items[0].v.obj);
  return s;
}

Status cell_method(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  StubCell& c = cells()[self];
  Items in(count, items);
  switch (selector) {
    case sel::bind: ++c.references; return 0;
    case sel::release:
      if (--c.references == 0) host_delete(self);
      return 0;
    case sel::set_edges:
      if (in.i32(attr::edge_value, 0)) c.edges &= ~in[0].v.i32;
      else c.edges |= in[0].v.i32;
      return 0;
    case sel::set_rules:
      if (c.silent_rules) return 0;
      for (AttributeItem& it : in)
        if (it.id == attr::line_box_out) answer_ptr(it, &c.rule_bits);
      return 0;
    case sel::measure:
      for (AttributeItem& it : in) {
        if (it.id == attr::line_box_out) answer_ptr(it, &c.box);
        if (it.id == attr::overfull) answer_i32(it, c.flagged);
      }
      return 0;
    case attr::position:
      c.above = in.i32(attr::height);
      c.below = in.i32(attr::below);
      return 0;
    default: return 0;
  }
}

Status table_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::repeat_columns) answer_i32(it, 1);
  return 0;
}

class GenRow : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    with_string_store();
    std::vector<TestMethod> methods{{sel::new_, cell_new, 0}};
    for (int32_t s : {sel::bind, sel::release, sel::set_edges, sel::set_rules, sel::measure, sel::cell_start,
                      sel::cell_end, int32_t(attr::position)})
      methods.push_back({s, cell_method});
    add_test_class({"TTR", "TROW", "GENDOC.TROW", int32_t(sizeof(GenRowData)), {}, {}});
    add_test_class({"TTR", "TCELL", "BASE.OBJECT", 8, methods, {}});
    add_test_class({"TTR", "TAB", "BASE.OBJECT", 8, {{sel::get_attrs, table_get}}, {}});
    ASSERT_EQ(host_new_inst("ttr", "tab", &table_, nullptr, 0, nullptr), 0);
    new_row();
  }
  // A row of no cells in place of the one there is.
  void new_row() {
    if (row_) host_delete(row_);
    row_ = nullptr;
    std::vector<AttributeItem> items{item_ptr(attr::page_globals, g_),
                                     item_i64(attr::section_flags, secflag::inside)};
    ASSERT_EQ(host_new_inst("ttr", "trow", &row_, nullptr, int32_t(items.size()), items.data()), 0);
    ASSERT_EQ(send(row_, sel::row_start, item_obj(attr::table, table_)), 0);
  }
  void TearDown() override {
    if (row_) host_delete(row_);
    if (table_) host_delete(table_);
    for (auto& [c, stub] : cells())
      if (stub.references > 0) host_delete(c);
    cells().clear();
    made().clear();
    next_flagged() = 0;
    EngineTest::TearDown();
  }
  // A cell whose measured block is given (ascent, depth, first and last baselines, letter).
  void cell(int32_t a, int32_t b, int32_t first, int32_t last, char j) {
    LineBox& box = next_box();
    box = LineBox{};
    box.w[lbox::width] = box.w[lbox::min_width] = 100;
    box.w[lbox::ascent] = a;
    box.w[lbox::depth] = b;
    box.w[lbox::first_baseline] = first;
    box.w[lbox::last_baseline] = last;
    box.w[lbox::justify] = j;
    ASSERT_EQ(send(row_, sel::cell_start, item_obj_out(attr::result_object)), 0);
    ASSERT_EQ(send(row_, sel::cell_end), 0);
  }
  const LineBox* measure(int32_t mode = 0) {
    AttributeItem items[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::layout_mode, mode)};
    EXPECT_EQ(send(row_, sel::measure, std::span(items, 2)), 0);
    return static_cast<const LineBox*>(items[0].v.ptr);
  }
  int32_t bits() {
    AttributeItem it = item_i32(attr::row_edges, 0);
    send(row_, sel::get_attrs, it);
    return item_int(it);
  }

  Object* table_ = nullptr;
  Object* row_ = nullptr;
};

// A top cell of three lines, a centred cell of one and a bottom cell of two
// (leading 2): the row is as tall as the tallest, each cell placed in it.
TEST_F(GenRow, TopCentreAndBottomCells) {
  cell(8, 26, 8, 32, 'T');
  cell(8, 2, 8, 8, 'C');
  cell(20, 2, 8, 20, 'B');
  const LineBox* box = measure();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->w[lbox::width], 300);
  EXPECT_EQ(box->w[lbox::ascent], 8);
  EXPECT_EQ(box->w[lbox::depth], 26);
  struct Place {
    int32_t above, below;
  };
  const Place expected[] = {{8, 26}, {20, 14}, {32, 2}};
  for (size_t k = 0; k < made().size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cells()[made()[k]].above, expected[k].above);
    EXPECT_EQ(cells()[made()[k]].below, expected[k].below);
    EXPECT_EQ(cells()[made()[k]].above + cells()[made()[k]].below, 34);
  }
}

// Giving an edge the row has is no change; removing it is, and the next
// measure takes the change.
// A cell that answers item 3116 marks the row (its attribute 3116), in the
// widths pass as in the full measure; a new row starts unmarked.
TEST_F(GenRow, AFlaggedCellMarksTheRow) {
  auto marked = [&] {
    AttributeItem it = item_i32(attr::overfull, -1);
    EXPECT_EQ(send(row_, sel::get_attrs, it), 0);
    return item_int(it);
  };
  cell(8, 2, 8, 8, 'T');
  measure();
  EXPECT_EQ(marked(), 0) << "no cell flagged";
  next_flagged() = 1;
  cell(8, 2, 8, 8, 'T');
  AttributeItem widths[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::widths_only, 1)};
  ASSERT_EQ(send(row_, sel::measure, std::span(widths, 2)), 0);
  EXPECT_EQ(marked(), 1) << "the widths pass";
  ASSERT_EQ(send(row_, sel::row_start, item_obj(attr::table, table_)), 0);
  EXPECT_EQ(marked(), 0) << "a new row";
  measure(2);
  EXPECT_EQ(marked(), 1) << "the full measure";
}

// Each cell starts with the row's edge codes as they stand: those its start
// gave, those added since, none when it has none.
TEST_F(GenRow, CellsStartWithTheRowsEdges) {
  struct Case {
    const char* name;
    int32_t at_start, added, cell_edges;
  };
  const Case cases[] = {
      {"none", 0, 0, 0},
      {"from the row's start", edge::left, 0, edge::left},
      {"added after it", 0, edge::top, edge::top | edge::changed},
      {"both", edge::left, edge::bottom, edge::left | edge::bottom | edge::changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(send(row_, sel::row_start, item_obj(attr::table, table_), item_i32(attr::row_edges, c.at_start)), 0);
    if (c.added) {
      ASSERT_EQ(send(row_, sel::set_edges, item_i32(0, c.added)), 0);
    }
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(send(row_, sel::cell_start, item_obj_out(attr::result_object)), 0);
      ASSERT_EQ(send(row_, sel::cell_end), 0);
      EXPECT_EQ(cells()[made().back()].edges, c.cell_edges);
    }
  }
}

TEST_F(GenRow, EdgeChangesMarkTheRow) {
  cell(8, 2, 8, 8, 'T');
  EXPECT_EQ(send(row_, sel::set_edges, item_i32(0, edge::top)), 0);
  EXPECT_TRUE(bits() & edge::changed);
  measure();
  EXPECT_FALSE(bits() & edge::changed);
  EXPECT_EQ(send(row_, sel::set_edges, item_i32(0, edge::top)), 0);
  EXPECT_FALSE(bits() & edge::changed) << "the top edge again";
  EXPECT_EQ(send(row_, sel::set_edges, item_i32(0, edge::top), item_i32(attr::edge_value, 1)), 0);
  EXPECT_TRUE(bits() & edge::changed);
  EXPECT_FALSE(bits() & edge::top);
  EXPECT_FALSE(cells()[made()[0]].edges & edge::top);
}

// The rule bits every cell has are the row's (the top, bottom and rule-row
// suppressions among them); a cell that answers none has none of them, even
// after a cell that has them all.
TEST_F(GenRow, RuleBitsAreThoseEveryCellHas) {
  constexpr int32_t kCommon = 0x1f000000;
  struct Case {
    const char* name;
    int32_t first_bits;
    bool second_silent;
    int32_t second_bits;
    int32_t row_bits;
  };
  const Case cases[] = {
      {"both have them all", kCommon, false, kCommon, kCommon},
      {"one has some", kCommon, false, 0x04000000, 0x04000000},
      {"the second answers none", kCommon, true, kCommon, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    new_row();
    cell(8, 2, 8, 8, 'T');
    cell(8, 2, 8, 8, 'T');
    StubCell& first = cells()[made()[made().size() - 2]];
    StubCell& second = cells()[made().back()];
    first.rule_bits = c.first_bits;
    second.rule_bits = c.second_bits;
    second.silent_rules = c.second_silent;
    ASSERT_EQ(send(row_, sel::set_rules, item_i32(attr::rule_factor, 0)), 0);
    EXPECT_EQ(bits() & kCommon, c.row_bits);
  }
}

// A cell's start answers the row's largest row span as it stands (the table
// reads it there); row_start sets it back to nothing.
TEST_F(GenRow, CellStartAnswersTheLargestRowSpan) {
  auto start_answers = [&] {
    AttributeItem sent[2] = {item_obj_out(attr::result_object), item_i32(attr::largest_row_span, -1)};
    EXPECT_EQ(send(row_, sel::cell_start, std::span(sent, 2)), 0);
    EXPECT_EQ(send(row_, sel::cell_end), 0);
    return item_int(sent[1]);
  };
  EXPECT_EQ(start_answers(), 0);
  ASSERT_EQ(send(row_, sel::set_attrs, item_i32(attr::largest_row_span, 3)), 0);
  EXPECT_EQ(start_answers(), 3);
  ASSERT_EQ(send(row_, sel::row_start, item_obj(attr::table, table_)), 0);
  EXPECT_EQ(start_answers(), 0);
}

TEST_F(GenRow, IdentifierCellEdgesLeaveTheRowsBits) {
  cell(8, 2, 8, 8, 'T');
  cell(8, 2, 8, 8, 'T');
  const int32_t before = bits();
  AttributeItem items[3] = {item_i32(0, edge::left), item_i32(attr::identifier_cells, 1),
                            item_i32(attr::all_received, -1)};
  EXPECT_EQ(send(row_, sel::set_edges, std::span(items, 3)), 0);
  EXPECT_EQ(bits(), before);
  EXPECT_TRUE(cells()[made()[0]].edges & edge::left);
  EXPECT_FALSE(cells()[made()[1]].edges & edge::left);
  EXPECT_EQ(item_int(items[2]), 0) << "not every cell received it";
}

// A row kept after its table has gone (the table ended, released its lists
// and was deleted) no longer reaches the table: its identifier edges take the
// default count of identifier columns, and it answers no table. The row's
// own delete (TearDown, row before table elsewhere) leaves the table's chain.
TEST_F(GenRow, ARowOutlivingItsTableForgetsIt) {
  cell(8, 2, 8, 8, 'T');
  cell(8, 2, 8, 8, 'T');
  host_delete(table_);
  table_ = nullptr;
  AttributeItem table = item_of(attr::table, ty::object);
  table.v.obj = row_;
  EXPECT_EQ(send(row_, sel::get_attrs, table), 0);
  EXPECT_EQ(table.v.obj, nullptr);
  AttributeItem items[2] = {item_i32(0, edge::left), item_i32(attr::identifier_cells, 1)};
  EXPECT_EQ(send(row_, sel::set_edges, std::span(items, 2)), 0);
  EXPECT_TRUE(cells()[made()[0]].edges & edge::left);
  EXPECT_FALSE(cells()[made()[1]].edges & edge::left);
  Object* other = nullptr;
  ASSERT_EQ(host_new_inst("ttr", "tab", &other, nullptr, 0, nullptr), 0);
  EXPECT_EQ(send(row_, sel::set_attrs, item_obj(attr::table, other)), 0);
  EXPECT_EQ(send(row_, sel::get_attrs, table), 0);
  EXPECT_EQ(table.v.obj, other);
  host_delete(row_);  // the row goes first: the table's delete must not reach it
  row_ = nullptr;
  host_delete(other);
}

// A row answers its own attributes itself; a row of a derived class goes up
// the chain. Both answer a list as the root class's walk does: each own id
// from the row's fields (continuations followed), an id no class declares with
// its item marked, the call failing for it, and a read-only id left unset.
TEST_F(GenRow, OwnAttributesAnswerAsTheWalkDoes) {
  Object* plain = nullptr;
  AttributeItem made_with[1] = {item_ptr(attr::page_globals, g_)};
  ASSERT_EQ(host_new_inst("gendoc", "trow", &plain, nullptr, 1, made_with), 0);
  AttributeItem code = item_of(attr::space_code, ty::byte);
  code.v.b = '-';
  struct Call {
    const char* name;
    int32_t selector;
    std::vector<AttributeItem> items;  // the last item continues in `more` when its id is 174
    std::vector<AttributeItem> more;
  };
  const AttributeItem unknown = item_i32(attr::widths_only, 9);
  const Call calls[] = {
      {"set own ids and one unknown",
       sel::set_attrs,
       {item_i32(attr::layout_y, 7), item_double(attr::extra_lines, 1.5), code, unknown,
        item_i32(attr::row_positioned, 2)},
       {}},
      {"set a read-only id", sel::set_attrs, {item_ptr(attr::page_globals, nullptr)}, {}},
      {"get own ids, an unknown one and a continuation",
       sel::get_attrs,
       {item_of(attr::space_code, ty::byte), item_ptr(attr::font, g_), item_double(attr::extra_lines, 0), unknown,
        item_of(kContinueList, ty::list)},
       {item_i32(attr::row_positioned, 0), item_i32(attr::layout_y, 0), item_ptr(attr::page_globals, nullptr)}},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    std::vector<AttributeItem> answered[2];  // each row's items, the continued ones after the rest
    Status status[2] = {};
    Object* rows[2] = {row_, plain};
    for (int k = 0; k < 2; ++k) {
      answered[k] = c.items;
      answered[k].insert(answered[k].end(), c.more.begin(), c.more.end());
      const size_t last = c.items.size() - 1;
      if (!c.more.empty()) {
        answered[k][last].v.counted.len = static_cast<uint16_t>(c.more.size());
        answered[k][last].p.items = answered[k].data() + c.items.size();
      }
      status[k] = wobmth(rows[k], nullptr, c.selector, int32_t(c.items.size()), answered[k].data());
    }
    EXPECT_EQ(status[0], st::attr_not_set);
    EXPECT_EQ(status[1], status[0]);
    for (size_t i = 0; i < answered[0].size(); ++i) {
      SCOPED_TRACE(i);
      const AttributeItem& a = answered[0][i];
      const AttributeItem& b = answered[1][i];
      if (a.id == kContinueList) continue;
      EXPECT_EQ(a.id, b.id);
      EXPECT_EQ(a.type, b.type);
      EXPECT_EQ(a.status, b.status);
      EXPECT_EQ(a.v.i64, b.v.i64);
    }
  }
  AttributeItem read[3] = {item_i32(attr::layout_y, 0), item_double(attr::extra_lines, 0),
                           item_ptr(attr::page_globals, nullptr)};
  EXPECT_EQ(send(plain, sel::get_attrs, std::span(read, 3)), 0);
  EXPECT_EQ(item_int(read[0]), 7);
  EXPECT_EQ(read[1].v.d, 1.5);
  EXPECT_EQ(read[2].v.ptr, g_) << "a read-only id is not set";
  host_delete(plain);
}

// A class derived from the row that declares one of the row's ids again, or
// only binds an accessor for it, answers it with its own accessor; so does a
// row of a class derived from that one.
Status code_z(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  items[0] = item_of(items[0].id, ty::byte);
  items[0].v.b = 'Z';
  return 0;
}
TEST_F(GenRow, ADerivedRowsOwnDeclarationAnswers) {
  add_test_class({"TTR",
                  "TROWZ",
                  "GENDOC.TROW",
                  int32_t(sizeof(GenRowData)),
                  {{attr::space_code, code_z, 3}},
                  {{attr::space_code, -1, attraccess::read_write, ty::byte, 0, 0, 0}}});
  add_test_class({"TTR", "TROWA", "GENDOC.TROW", int32_t(sizeof(GenRowData)), {{attr::space_code, code_z, 3}}, {}});
  add_test_class({"TTR", "TROWB", "TTR.TROWA", int32_t(sizeof(GenRowData)), {}, {}});
  for (const char* name : {"trowz", "trowa", "trowb"}) {
    SCOPED_TRACE(name);
    Object* row = nullptr;
    AttributeItem made_with[1] = {item_ptr(attr::page_globals, g_)};
    ASSERT_EQ(host_new_inst("ttr", name, &row, nullptr, 1, made_with), 0);
    AttributeItem read[2] = {item_of(attr::space_code, ty::byte), item_ptr(attr::page_globals, nullptr)};
    EXPECT_EQ(send(row, sel::get_attrs, std::span(read, 2)), 0);
    EXPECT_EQ(read[0].v.b, 'Z');
    EXPECT_EQ(read[1].v.ptr, g_);
    host_delete(row);
  }
}

// The object that modifies rows: what it was sent, and a status to answer.
struct ModCall {
  Object* entry;
  int32_t from_row, first;
};
std::vector<ModCall>& mod_calls() {
  static std::vector<ModCall> v;
  return v;
}
Status& mod_answer() {
  static Status s = 0;
  return s;
}
Status modify(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  mod_calls().push_back({in.obj(attr::modification), in.i32(attr::from_row_mods), in.i32(attr::first_mods, -1)});
  return mod_answer();
}

// do_mods sends every entry of the chosen list to the modifier, stops at the
// first failure, and the row releases its entries when it goes.
TEST_F(GenRow, ModificationListsGoToTheModifier) {
  add_test_class({"TTR", "MOD", "BASE.OBJECT", 8, {{sel::modify_row, modify}}, {}});
  Object* modifier = nullptr;
  ASSERT_EQ(host_new_inst("ttr", "mod", &modifier, nullptr, 0, nullptr), 0);
  mod_calls().clear();
  mod_answer() = 0;
  Object* entries[3] = {};
  for (Object*& e : entries) {
    ASSERT_EQ(host_new_inst("ttr", "tcell", &e, nullptr, 0, nullptr), 0);
  }
  ASSERT_EQ(send(row_, sel::set_attrs, item_obj(attr::row_modifier, modifier)), 0);
  ASSERT_EQ(send(row_, sel::set_attrs, item_obj(attr::row_mods_set, entries[0])), 0);
  ASSERT_EQ(send(row_, sel::set_attrs, item_obj(attr::row_mods_set, entries[1])), 0);
  ASSERT_EQ(send(row_, sel::set_attrs, item_obj(attr::row_mods_clear, entries[2])), 0);
  EXPECT_EQ(cells()[entries[0]].references, 2) << "the list holds its entries";

  struct Case {
    const char* name;
    int32_t first;
    Status answer;
    std::vector<Object*> sent;
    Status result;
  };
  const Case cases[] = {
      {"the first list", 1, 0, {entries[0], entries[1]}, 0},
      {"the second list", 0, 0, {entries[2]}, 0},
      {"a failure ends the round", 1, st::bad_item, {entries[0]}, st::bad_item},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mod_calls().clear();
    mod_answer() = c.answer;
    EXPECT_EQ(send(row_, sel::do_mods, item_i32(attr::first_mods, c.first)), c.result);
    ASSERT_EQ(mod_calls().size(), c.sent.size());
    for (size_t k = 0; k < c.sent.size(); ++k) {
      EXPECT_EQ(mod_calls()[k].entry, c.sent[k]);
      EXPECT_EQ(mod_calls()[k].from_row, 1);
      EXPECT_EQ(mod_calls()[k].first, c.first);
    }
  }
  host_delete(row_);
  row_ = nullptr;
  for (Object* e : entries) EXPECT_EQ(cells()[e].references, 1);
  host_delete(modifier);
}

// GENDOC.TROW through the allocation-failure loop.
struct RowEnv : SessionEnv {
  RowEnv() {
    host_register_module("quvmrk", quvmrk);
    yolilcb(session->context, tcbkind::procedure);
  }
};
const FailureCase<RowEnv> kRowCases[] = {
    {"GENDOC.TROW",
     [](RowEnv&) {
       return object_life("gendoc", "trow", {item_i32(attr::span_columns, 3)}, [](Object* r) {
         AttributeItem edges = item_i32(0, edge::top);
         return wobmth(r, nullptr, sel::set_edges, 1, &edges);
       });
     }},
};
YOL_FAILURE_LOOP(RowLoop, RowEnv, kRowCases);

}  // namespace
}  // namespace testing_support
