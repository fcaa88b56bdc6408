// The record of a cell's start: built once by the first layer that gets the
// event, it holds for every item of the event's row what a walk of that
// layer's whole chain finds first; each layer after it puts its own items in
// front and hands it on in its list. A reader trusts it only in the list it
// was handed on in; a chain that is not plain says so, and the in-place
// reading finds what a text document's reader finds; a layer's out items are
// those of its own list.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "destinations/generic/include/tables/cell_record.h"

namespace {

// Every member of two views of one event names the same item.
template <class E>
void expect_same_items(const E& a, const E& b) {
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  if constexpr (std::is_same_v<E, ev::name>) {              \
    __VA_ARGS__                                             \
  }
#define YOL_ITEM(id, kind, need, meaning) EXPECT_EQ(a.id.item(), b.id.item()) << #id;
#define YOL_POS(index, name, kind, need, meaning) EXPECT_EQ(a.name.item(), b.name.item()) << #name;
#include "destinations/generic/include/gendoc/document_events.def"

#include "host/core/narrowing.h"
}

// How a layer hands the record on: in full, or through a plan made for its
// list; and how many first items of its list it says are its out items.
struct HandOn {
  bool planned = false;
  int32_t outs = -1;
};

// A relay layer: its own items, the carrier, the continuation to what it got;
// the record it received (or built) handed on in its list.
struct Layer {
  Layer(std::vector<AttributeItem> own, int32_t count, AttributeItem* items, HandOn how = {})
      : list(std::move(own)) {
    list.push_back(CellRecord::carrier());
    list.push_back(gen_continue(count, items));
    rec = &CellRecord::received(local, count, items);
    outs_received = std::make_unique<CellOuts>(rec->outs(count, items));
    if (!how.planned) {
      rec->hand_on(list, how.outs);
      return;
    }
    plan = std::make_unique<HandOnPlan>(list);
    EXPECT_TRUE(plan->fits(list));
    rec->hand_on(list, *plan, how.outs);
  }
  int32_t size() const { return size32(list.size()); }
  // The out items of the list the layer received, as it answers them.
  std::vector<AttributeItem*> outs() const {
    std::vector<AttributeItem*> found;
    outs_received->each([&](AttributeItem& it) { found.push_back(&it); });
    return found;
  }
  std::vector<AttributeItem> list;
  CellRecord local;
  CellRecord* rec = nullptr;
  std::unique_ptr<HandOnPlan> plan;
  std::unique_ptr<CellOuts> outs_received;
};

// The record a layer's list carries holds what a walk of the list finds.
void expect_record_as_walk(const Layer& layer) {
  CellRecord* carried = CellRecord::of(layer.size(), layer.list.data());
  ASSERT_EQ(carried, layer.rec);
  AttributeItem* items = const_cast<AttributeItem*>(layer.list.data());
  expect_same_items(carried->in, ev::read<ev::cell_start>(layer.size(), items));
}

TEST(CellRecord, EachLayerReadsWhatTheWalkFinds) {
  std::vector<AttributeItem> caller = {item_i32(attr::no_wrap, 1),   item_text(attr::cell_text, "x"),
                                       item_i32(attr::no_wrap, 2),   item_i32(500, 9),
                                       item_i32(attr::control, 1),   item_i32(attr::span_rows, 4),
                                       item_text(attr::label, "L")};
  Layer document({item_obj(attr::environment, nullptr), gen_record_item(attr::resolved, nullptr)},
                 size32(caller.size()), caller.data());
  expect_record_as_walk(document);
  Layer table({item_i32(attr::span_columns, 2), item_i32(attr::span_rows, 3), item_i32(attr::span_columns, 5)},
              document.size(), document.list.data());
  expect_record_as_walk(table);
  Layer row({item_i32(attr::cell_row_number, 7)}, table.size(), table.list.data());
  expect_record_as_walk(row);
  EXPECT_EQ(row.rec, document.rec) << "one record, built once and handed down";
  EXPECT_TRUE(row.rec->plain());
  const ev::cell_start& in = row.rec->in;
  EXPECT_EQ(in.status, 0);
  EXPECT_EQ(in.span_rows.i32(), 3) << "a layer's own item comes before the caller's";
  EXPECT_EQ(in.span_columns.i32(), 2) << "the first of a layer's own items wins";
  EXPECT_EQ(in.no_wrap.i32(), 1);
  EXPECT_EQ(in.cell_row_number.i32(), 7);
  EXPECT_EQ(in.label.text(), "L");
  EXPECT_FALSE(in.end_line);
  // Values rewritten in place (an out item answered) are read as they are now.
  row.list[0].v.i32 = 8;
  EXPECT_EQ(in.cell_row_number.i32(), 8);
}

// Bad input, from the caller or put by a layer, answers a status naming the
// event and the item; nothing is asserted.
TEST(CellRecord, AFaultyItemAnswersAStatus) {
  struct Case {
    const char* what;
    std::vector<AttributeItem> caller;
    std::vector<AttributeItem> own;  // a layer's
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a number for a text", {item_i32(attr::cell_text, 4)}, {},
       "The cell_text item of the cell_start event is not of its type."},
      {"a text for a number", {item_text(attr::value_type, "5")}, {},
       "The value_type item of the cell_start event is not of its type."},
      {"a text for a pointer", {item_text(attr::raw_value, "x")}, {},
       "The raw_value item of the cell_start event is not of its type."},
      {"a layer's own item", {item_text(attr::cell_text, "a")}, {item_text(attr::span_rows, "2")},
       "The span_rows item of the cell_start event is not of its type."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AttributeItem> caller = c.caller;
    Layer document({item_obj(attr::environment, nullptr)}, size32(caller.size()), caller.data());
    Layer table(c.own, document.size(), document.list.data());
    const Status s = table.rec->in.status;
    EXPECT_TRUE(status_is(s, ev::item_type));
    EXPECT_EQ(host_status_text(s), c.message);
  }
}

// The out items a layer answers are those of its own list, never the
// caller's behind the continuation.
TEST(CellRecord, OutItemsAreThoseOfTheListsOwnArray) {
  std::vector<AttributeItem> caller = {item_obj_out(attr::result_object), item_i32(attr::largest_row_span, 1)};
  Layer document({gen_record_item(attr::resolved, nullptr)}, 2, caller.data());
  Layer table({item_i32(attr::span_rows, 2), item_obj_out(attr::result_object), item_i32(attr::largest_row_span, 0),
               item_obj_out(attr::result_object)},
              document.size(), document.list.data());
  std::vector<AttributeItem*> found;
  each_cell_out_item(table.size(), table.list.data(), [&](AttributeItem& it) { found.push_back(&it); });
  EXPECT_EQ(found, (std::vector<AttributeItem*>{&table.list[1], &table.list[2], &table.list[3]}));
  found.clear();
  each_cell_out_item(document.size(), document.list.data(), [&](AttributeItem& it) { found.push_back(&it); });
  EXPECT_TRUE(found.empty());
}

// A layer that hands the record on through a plan made for its list's ids
// and types leaves the record as the full hand-on does: its own items in
// front, the first of an id winning, ids the row does not list passed over,
// and an item of the wrong type (or more items than a plan holds) answered
// with the same status.
TEST(CellRecord, APlanHandsOnAsTheFullHandOn) {
  std::vector<AttributeItem> many;
  for (int32_t k = 0; k < 20; ++k) many.push_back(item_i32(attr::span_rows, k));
  const std::vector<std::vector<AttributeItem>> owns = {
      {},
      {item_i32(attr::span_columns, 2), item_i32(attr::span_rows, 3), item_i32(attr::span_columns, 5)},
      {item_obj_out(attr::result_object), item_i32(500, 1), item_obj(attr::environment, nullptr),
       gen_record_item(attr::resolved, nullptr), item_text(attr::cell_text, "mine")},
      {item_i32(attr::cell_row_number, 4), item_text(attr::span_rows, "2")},
      many,
  };
  for (const std::vector<AttributeItem>& own : owns) {
    SCOPED_TRACE(testing::Message() << own.size() << " own items");
    std::vector<AttributeItem> caller = {item_text(attr::cell_text, "x"), item_i32(attr::span_rows, 9),
                                         item_i32(attr::no_wrap, 1)};
    std::vector<AttributeItem> caller_too = caller;
    Layer full_document({gen_record_item(attr::resolved, nullptr)}, 3, caller.data());
    Layer planned_document({gen_record_item(attr::resolved, nullptr)}, 3, caller_too.data());
    Layer full(own, full_document.size(), full_document.list.data());
    Layer planned(own, planned_document.size(), planned_document.list.data(), {.planned = true});
    expect_record_as_walk(planned);
    EXPECT_EQ(full.rec->in.status, planned.rec->in.status);
    EXPECT_EQ(host_status_text(full.rec->in.status), host_status_text(planned.rec->in.status));
    EXPECT_EQ(full.rec->in.span_rows.i32(), planned.rec->in.span_rows.i32());
    EXPECT_EQ(full.rec->in.cell_text.text(), planned.rec->in.cell_text.text());
  }
  AttributeItem other[] = {item_i32(attr::span_rows, 1), CellRecord::carrier(), gen_continue(0, nullptr)};
  AttributeItem longer[] = {item_i32(attr::span_rows, 1), item_i32(attr::no_wrap, 1), CellRecord::carrier(),
                            gen_continue(0, nullptr)};
  const HandOnPlan plan(other);
  EXPECT_TRUE(plan.fits(other));
  other[0] = item_text(attr::span_rows, "1");
  EXPECT_FALSE(plan.fits(other)) << "another type";
  EXPECT_FALSE(plan.fits(longer)) << "more items";
}

// A layer answers the out items of the list it received where its sender
// put them: the first ones its sender named as it handed the record on in
// that list, else those a walk of the list's own array finds.
TEST(CellRecord, OutItemsAreTheOnesTheSenderNamedOrTheWalkFinds) {
  std::vector<AttributeItem> caller = {item_obj_out(attr::result_object), item_i32(attr::no_wrap, 1)};
  struct Case {
    const char* what;
    HandOn how;
  };
  const Case cases[] = {{"named", {false, 2}}, {"named, through a plan", {true, 2}}, {"not named", {false, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layer document({item_obj_out(attr::result_object), item_i32(attr::largest_row_span, 0),
                    gen_record_item(attr::resolved, nullptr)},
                   2, caller.data(), c.how);
    Layer table({item_i32(attr::span_rows, 1)}, document.size(), document.list.data(), {false, 0});
    EXPECT_EQ(table.outs(), (std::vector<AttributeItem*>{&document.list[0], &document.list[1]}));
    Layer row({item_i32(attr::cell_row_number, 1)}, table.size(), table.list.data());
    EXPECT_TRUE(row.outs().empty()) << "the table named none";
  }
  // A list the record was not handed on in is walked: a copy of the list.
  Layer document({item_i32(attr::span_rows, 1)}, 2, caller.data(), {false, 0});
  std::vector<AttributeItem> copy = document.list;
  copy[0] = item_i32(attr::largest_row_span, 0);
  Layer reader({}, size32(copy.size()), copy.data());
  EXPECT_EQ(reader.outs(), (std::vector<AttributeItem*>{&copy[0]}));
}

// Callers' lists that a walk reads in its own way: a continuation inside a
// list (the rest of the list is not read), into itself, or not a list. The
// record agrees with the walk and says the chain is not plain; read in place
// it finds what a reader that follows a continuation where it stands finds.
TEST(CellRecord, OddCallerChainsReadAsTheWalkReadsThem) {
  std::vector<AttributeItem> behind = {item_i32(attr::end_line, 1), item_i32(attr::no_wrap, 3)};
  std::vector<AttributeItem> inside = {item_i32(attr::control, 1),
                                       gen_continue(size32(behind.size()), behind.data()),
                                       item_i32(attr::no_wrap, 2), item_i32(attr::print_directives, 1)};
  std::vector<AttributeItem> looped = {item_i32(attr::control, 2), {}};
  looped[1] = gen_continue(2, looped.data());
  std::vector<AttributeItem> not_a_list = {item_i32(attr::control, 3), item_i32(kContinueList, 0),
                                           item_i32(attr::no_wrap, 5)};
  for (std::vector<AttributeItem>* caller : {&inside, &looped, &not_a_list}) {
    Layer document({gen_record_item(attr::resolved, nullptr)}, size32(caller->size()), caller->data());
    expect_record_as_walk(document);
    EXPECT_FALSE(document.rec->plain());
    Layer row({item_i32(attr::cell_row_number, 1)}, document.size(), document.list.data());
    expect_record_as_walk(row);
    EXPECT_EQ(CellRecord::of(document.size(), document.list.data()), nullptr) << "handed on: the row's list's now";
    EXPECT_FALSE(row.rec->plain());
  }
  CellRecord in_place;
  in_place.read_in_place(size32(inside.size()), inside.data());
  EXPECT_EQ(in_place.in.end_line.i32(), 1) << "behind the continuation, read where it stands";
  EXPECT_EQ(in_place.in.no_wrap.i32(), 3) << "the continued list's item comes first";
  EXPECT_EQ(in_place.in.print_directives.i32(), 1) << "after the continuation: read too";
  in_place.read_in_place(size32(not_a_list.size()), not_a_list.data());
  EXPECT_EQ(in_place.in.no_wrap.i32(), 5) << "a continuation that names no list is passed over";
  in_place.read_in_place(2, looped.data());
  EXPECT_EQ(in_place.in.control.i32(), 2);
}

// A chain longer than a walk follows is cut after kMaxContinuations hops
// from the first layer's list, and is not plain.
TEST(CellRecord, LongChainsAreCutWhereTheWalkCutsThem) {
  constexpr int32_t kLists = kMaxContinuations + 4;
  std::vector<std::vector<AttributeItem>> lists(kLists);
  for (int32_t k = kLists - 1; k >= 0; --k) {
    lists[k] = {item_i32(attr::no_wrap, k)};
    if (k == kMaxContinuations) lists[k].push_back(item_i32(attr::control, k));
    if (k == kMaxContinuations + 1) lists[k].push_back(item_i32(attr::end_line, k));
    if (k + 1 < kLists) lists[k].push_back(gen_continue(size32(lists[k + 1].size()), lists[k + 1].data()));
  }
  CellRecord rec;
  const CellRecord& read = CellRecord::received(rec, size32(lists[0].size()), lists[0].data());
  expect_same_items(read.in, ev::read<ev::cell_start>(size32(lists[0].size()), lists[0].data()));
  EXPECT_TRUE(read.in.control);
  EXPECT_FALSE(read.in.end_line);
  EXPECT_FALSE(read.plain());
}

// A record answers only in the list it was handed on in: a copy of the list,
// a list cut shorter, or a carrier away from its place is read again.
TEST(CellRecord, ARecordServesOnlyItsOwnList) {
  std::vector<AttributeItem> caller = {item_i32(attr::no_wrap, 1)};
  Layer row({item_i32(attr::cell_row_number, 2)}, 1, caller.data());
  std::vector<AttributeItem> copy = row.list;
  copy[0] = item_i32(attr::cell_row_number, 3);
  EXPECT_EQ(CellRecord::of(size32(copy.size()), copy.data()), nullptr);
  CellRecord local;
  EXPECT_EQ(CellRecord::received(local, size32(copy.size()), copy.data()).in.cell_row_number.i32(), 3);
  EXPECT_EQ(CellRecord::of(row.size() - 1, row.list.data()), nullptr);
  std::vector<AttributeItem> moved = {row.list[1], row.list[0], row.list[2]};
  EXPECT_EQ(CellRecord::of(3, moved.data()), nullptr);
}

// The direct table of the cell's event finds for every id what the event's
// row gives it: the member the id names, nothing for an id the row does not
// list (below, between and above its ids), and the type test of the member's
// kind for every type.
TEST(CellRecord, TheDirectTableFindsWhatTheRowLists) {
  using Table = ev::DirectSlots<ev::cell_start>;
  std::vector<int16_t> ids = {0, -1, static_cast<int16_t>(Table::lowest - 1), static_cast<int16_t>(Table::highest + 1),
                              500};
  for (const ev::Slot& s : Table::slots)
    if (s.id) ids.push_back(s.id);
  const uint16_t types[] = {0, ty::byte, ty::i16, ty::i32, ty::i64, ty::dbl, ty::object, ty::flag,
                            ty::pointer, ty::text, ty::list, ty::handle, 63, 64, 200};
  for (const int16_t id : ids) {
    for (const uint16_t type : types) {
      SCOPED_TRACE(testing::Message() << "id " << id << " type " << type);
      AttributeItem it = item_i32(id, 1);
      it.type = type;
      ev::cell_start by_switch, by_table;
      EXPECT_EQ(ev::take_named(by_switch, it), ev::take_direct(by_table, it));
      expect_same_items(by_switch, by_table);
      ev::cell_start put;
      EXPECT_EQ(ev::put_direct(put, it), ev::lists_item(sel::cell_start, id) && id != 0);
      expect_same_items(put, by_table);
      EXPECT_EQ(failed(put.status), failed(ev::check(put)));
    }
  }
}

// A row's start is read through its typed view in one walk, as the table
// and the row read it: the first item of an id wins, a continuation is
// followed at its list's end and nothing after it is read, a list continued
// into itself is walked a bounded number of times, and an item of the wrong
// type answers a status naming the event and the item.
TEST(RowStartView, EachItemIsWhatTheWalkFinds) {
  std::vector<AttributeItem> tail = {item_i32(attr::keep_with, 3), item_i32(attr::row_number, 4),
                                     item_i32(attr::fixed_height, 8)};
  std::vector<AttributeItem> head = {item_i32(attr::table_section, 1), item_i32(attr::row_number, 2),
                                     item_i32(attr::table_section, 6), item_i32(500, 9)};
  head.push_back(gen_continue(size32(tail.size()), tail.data()));
  head.push_back(item_i32(attr::no_measure, 7));
  const auto in = ev::read<ev::row_start>(size32(head.size()), head.data());
  EXPECT_EQ(in.status, 0);
  EXPECT_EQ(in.table_section.i32(), 1) << "the first of an id stays";
  EXPECT_EQ(in.row_number.i32(), 2);
  EXPECT_EQ(in.keep_with.i32(), 3) << "behind the continuation";
  EXPECT_EQ(in.fixed_height.i32(), 8);
  EXPECT_FALSE(in.no_measure) << "after a continuation nothing is read";
  EXPECT_EQ(in.row_edges.i32(-1), -1);
}

TEST(RowStartView, LoopingChainsAndFaultyItems) {
  const auto none = ev::read<ev::row_start>(0, nullptr);
  EXPECT_EQ(none.status, 0);
  EXPECT_FALSE(none.row_number);
  AttributeItem loop[2] = {item_i32(attr::row_number, 4), {}};
  loop[1] = gen_continue(2, loop);
  const auto looped = ev::read<ev::row_start>(2, loop);
  EXPECT_EQ(looped.row_number.i32(), 4);
  EXPECT_FALSE(looped.keep_with);
  AttributeItem wrong[] = {item_i32(attr::row_number, 1), item_text(attr::table, "not a table")};
  const auto bad = ev::read<ev::row_start>(2, wrong);
  EXPECT_TRUE(status_is(bad.status, ev::item_type));
  EXPECT_EQ(host_status_text(bad.status), "The table item of the row_start event is not of its type.");
}

}  // namespace
