// ChainItems answers the first item of an id along the continuation lists,
// whether it walks or reads its index: the same item gen_find_item finds, for
// ids present once, twice, behind a continuation, after it (never read) and
// absent, and with more ids than the index takes. ChainSlots answers the
// same for the ids an event names, read in one walk. A reading that a sender
// puts in its list answers, for every id of a cell event, what a walk of the
// whole chain finds, on the lists the layers send and on odd ones; a reader
// trusts it only in the list it was made for. A reading made item by item as
// a table view puts its value's items, and lent beside the list, answers as a
// walk does too, and only while the list is as it was put.
#include <gtest/gtest.h>
#include <algorithm>

#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "destinations/generic/adapter/row_items.h"
#include "destinations/generic/include/tables/chain_items.h"

namespace {

TEST(ChainItems, EveryReadFindsWhatTheWalkFinds) {
  std::vector<AttributeItem> tail = {item_i32(12, 3), item_i32(11, 4), item_i32(13, 5)};
  std::vector<AttributeItem> head = {item_i32(10, 1), item_i32(11, 2), item_i32(10, 6)};
  for (int16_t id = 50; id < 70; ++id) head.push_back(item_i32(id, 0));  // a long chain is indexed
  head.push_back(gen_continue(static_cast<int32_t>(tail.size()), tail.data()));
  head.push_back(item_i32(14, 7));  // after the continuation: not read
  const int16_t ids[] = {15, 10, 11, 12, 13, 14, 15, 11, 10, 69};
  ChainItems in(static_cast<int32_t>(head.size()), head.data());
  for (int16_t id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(in.find(id), gen_find_item(static_cast<int32_t>(head.size()), head.data(), id));
  }
  EXPECT_EQ(in.i32(11), 2);
  EXPECT_EQ(in.i32(13), 5);
  EXPECT_FALSE(in.has(14));
  EXPECT_EQ(in.i32(15, -1), -1);
}

TEST(ChainItems, MoreIdsThanTheIndexTakesAreStillFound) {
  std::vector<AttributeItem> many;
  for (int16_t id = 200; id < 400; ++id) many.push_back(item_i32(id, id * 2));
  ChainItems in(static_cast<int32_t>(many.size()), many.data());
  for (int16_t id : {401, 200, 399, 300, 250}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(in.find(id), gen_find_item(static_cast<int32_t>(many.size()), many.data(), id));
  }
  const ChainItems copy(in);
  EXPECT_EQ(copy.i32(399), 798) << "a copy reads the same items";
}

// 10 and 266 share their low byte, so the walk cannot tell them apart by it
// alone (522 shares it too and is not read); 14 sits after the continuation
// and 15 is nowhere.
constexpr auto kSlotIds = chain_ids(15, 10, 266, 11, 12, 13, 14);

TEST(ChainSlots, EachIdFindsWhatTheWalkFinds) {
  std::vector<AttributeItem> tail = {item_i32(12, 3), item_i32(11, 4), item_i32(266, 8), item_i32(13, 5)};
  std::vector<AttributeItem> head = {item_i32(10, 1), item_i32(11, 2), item_i32(10, 6), item_i32(522, 9)};
  head.push_back(gen_continue(static_cast<int32_t>(tail.size()), tail.data()));
  head.push_back(item_i32(14, 7));
  const ChainSlots in(static_cast<int32_t>(head.size()), head.data(), kSlotIds);
  for (int16_t id : kSlotIds.ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(in.find(id), gen_find_item(static_cast<int32_t>(head.size()), head.data(), id));
  }
  EXPECT_EQ(in.i32(10), 1) << "the first of an id stays";
  EXPECT_EQ(in.i32(266), 8) << "an id sharing another's low byte";
  EXPECT_EQ(in.i32(13), 5);
  EXPECT_FALSE(in.has(14)) << "after a continuation nothing is read";
  EXPECT_EQ(in.i32(15, -1), -1);
}

TEST(ChainSlots, ShortAndLoopingChains) {
  constexpr auto ids = chain_ids(20, 21);
  const ChainSlots none(0, nullptr, ids);
  EXPECT_FALSE(none.has(20));
  // Found early: the walk ends, the answer is the first item all the same.
  AttributeItem both[] = {item_i32(21, 1), item_i32(20, 2), item_i32(20, 3)};
  const ChainSlots early(3, both, ids);
  EXPECT_EQ(early.i32(20), 2);
  EXPECT_EQ(early.i32(21), 1);
  // A list continued into itself is walked a bounded number of times.
  AttributeItem loop[2] = {item_i32(21, 4), {}};
  loop[1] = gen_continue(2, loop);
  const ChainSlots looped(2, loop, ids);
  EXPECT_EQ(looped.i32(21), 4);
  EXPECT_FALSE(looped.has(20));
}

// Every id of a cell event, read through a list's reading, is the item a walk
// of the list's chain finds first.
void expect_reading_as_walk(int32_t count, AttributeItem* items) {
  const ItemReading* reading = ItemReading::of(count, items);
  ASSERT_NE(reading, nullptr);
  for (int16_t id : kCellEventIdList) {
    SCOPED_TRACE(id);
    EXPECT_EQ(reading->at(ItemReading::place(id)), gen_find_item(count, items, id));
  }
}

// A sender's list: its own items, its reading, the continuation to what it got.
struct ReadingSender {
  ReadingSender(std::vector<AttributeItem> own, int32_t count, AttributeItem* items) : list(std::move(own)) {
    list.push_back(item_reading_of(&reading));
    list.push_back(gen_continue(count, items));
    reading.read(size(), list.data());
  }
  int32_t size() const { return static_cast<int32_t>(list.size()); }
  ItemReading reading;
  std::vector<AttributeItem> list;
};

TEST(ItemReading, EachLayerReadsWhatTheWalkFinds) {
  std::vector<AttributeItem> caller = {item_i32(attr::no_wrap, 1),   item_text(attr::cell_text, "x"),
                                       item_i32(attr::no_wrap, 2),   item_i32(500, 9),
                                       item_i32(attr::control, 1),   item_i32(attr::span_rows, 4)};
  ReadingSender document({item_obj(attr::environment, nullptr), item_i32(attr::resolved, 0)},
                  static_cast<int32_t>(caller.size()), caller.data());
  ReadingSender table({item_i32(attr::span_columns, 2), item_i32(attr::span_rows, 3), item_i32(attr::span_columns, 5)},
               document.size(), document.list.data());
  ReadingSender row({item_i32(attr::cell_row_number, 7)}, table.size(), table.list.data());
  for (ReadingSender* s : {&document, &table, &row}) {
    expect_reading_as_walk(s->size(), s->list.data());
    EXPECT_TRUE(s->reading.plain());
  }
  const ChainSlots in(row.size(), row.list.data(), kCellEventIds);
  EXPECT_EQ(in.i32(attr::span_rows), 3) << "a sender's own item comes before the caller's";
  EXPECT_EQ(in.i32(attr::span_columns), 2) << "the first of a sender's own items wins";
  EXPECT_EQ(in.i32(attr::no_wrap), 1);
  EXPECT_EQ(in.i32(attr::cell_row_number), 7);
  EXPECT_FALSE(in.has(attr::end_line));
  // Values rewritten in place (an out item answered) are read as they are now.
  row.list[0].v.i32 = 8;
  EXPECT_EQ(ChainSlots(row.size(), row.list.data(), kCellEventIds).i32(attr::cell_row_number), 8);
}

// A sender that names its own items' ids reads as one that does not: over a
// received reading (the first of an id among its own items wins) and over a
// list without one.
TEST(ItemReading, ASenderNamingItsOwnIdsReadsAsTheWalk) {
  constexpr auto own = chain_ids(attr::span_columns, 500, attr::span_rows, attr::span_columns);
  std::vector<AttributeItem> caller = {item_i32(attr::span_rows, 1), item_i32(attr::no_wrap, 2)};
  ReadingSender document({item_i32(attr::resolved, 0)}, static_cast<int32_t>(caller.size()), caller.data());
  for (auto [count, items] : {std::pair{document.size(), document.list.data()},
                              std::pair{static_cast<int32_t>(caller.size()), caller.data()}}) {
    ItemReading reading;
    AttributeItem sent[] = {item_i32(attr::span_columns, 3), item_i32(500, 0), item_i32(attr::span_rows, 4),
                            item_i32(attr::span_columns, 5), item_reading_of(&reading), gen_continue(count, items)};
    reading.read(std::size(sent), sent, own);
    expect_reading_as_walk(std::size(sent), sent);
    EXPECT_EQ(reading.at(ItemReading::place(attr::span_columns)), &sent[0]);
  }
}

// The out items a layer answers are those a look at each item of the list's
// own array finds (never the caller's behind the continuation), whether the
// reading knows their places, knows none is there, or they come twice.
TEST(ItemReading, OutItemsAreThoseOfTheListsOwnArray) {
  auto looked_at = [](int32_t count, AttributeItem* items) {
    std::vector<AttributeItem*> found;
    for (AttributeItem& it : Items(count, items))
      if (it.id == attr::result_object || it.id == attr::largest_row_span) found.push_back(&it);
    return found;
  };
  auto answered = [](const ItemReading* reading, int32_t count, AttributeItem* items) {
    std::vector<AttributeItem*> found;
    each_cell_out_item(reading, count, items, [&](AttributeItem& it) { found.push_back(&it); });
    std::sort(found.begin(), found.end());
    return found;
  };
  std::vector<AttributeItem> caller = {item_obj_out(attr::result_object), item_i32(attr::largest_row_span, 1)};
  ReadingSender document({item_i32(attr::resolved, 0)}, static_cast<int32_t>(caller.size()), caller.data());
  constexpr auto both = chain_ids(attr::span_rows, attr::result_object, attr::largest_row_span);
  constexpr auto none = chain_ids(attr::span_rows);
  constexpr auto twice = chain_ids(attr::result_object, attr::span_rows, attr::result_object);
  static_assert(both.out_places == OutPlaces{1, 2} && none.out_places == OutPlaces{kOutNone, kOutNone} &&
                twice.out_places[0] == kOutUnknown);
  auto check = [&](auto own, std::vector<AttributeItem> items, size_t expected) {
    ItemReading reading;
    items.push_back(item_reading_of(&reading));
    items.push_back(gen_continue(document.size(), document.list.data()));
    reading.read(static_cast<int32_t>(items.size()), items.data(), own);
    const int32_t count = static_cast<int32_t>(items.size());
    const std::vector<AttributeItem*> found = answered(ItemReading::of(count, items.data()), count, items.data());
    EXPECT_EQ(found, looked_at(count, items.data()));
    EXPECT_EQ(found.size(), expected);
    EXPECT_EQ(answered(nullptr, count, items.data()), found) << "without the reading";
  };
  check(both, {item_i32(attr::span_rows, 2), item_obj_out(attr::result_object), item_i32(attr::largest_row_span, 0)},
        2);
  check(none, {item_i32(attr::span_rows, 2)}, 0);
  check(twice, {item_obj_out(attr::result_object), item_i32(attr::span_rows, 2), item_obj_out(attr::result_object)},
        2);
  // A list read without naming its ids: each item is looked at.
  const std::vector<AttributeItem*> found = answered(&document.reading, document.size(), document.list.data());
  EXPECT_EQ(found, looked_at(document.size(), document.list.data()));
  EXPECT_TRUE(found.empty());
}

// Callers' lists that a walk reads in its own way: a continuation inside a
// list (the rest of the list is not read), into itself, or not a list. The
// reading agrees with the walk and says the chain is not plain.
TEST(ItemReading, OddCallerChainsReadAsTheWalkReadsThem) {
  std::vector<AttributeItem> behind = {item_i32(attr::end_line, 1), item_i32(attr::no_wrap, 3)};
  std::vector<AttributeItem> inside = {item_i32(attr::control, 1),
                                       gen_continue(static_cast<int32_t>(behind.size()), behind.data()),
                                       item_i32(attr::no_wrap, 2)};
  std::vector<AttributeItem> looped = {item_i32(attr::control, 2), {}};
  looped[1] = gen_continue(2, looped.data());
  std::vector<AttributeItem> not_a_list = {item_i32(attr::control, 3), item_i32(kContinueList, 0)};
  for (std::vector<AttributeItem>* caller : {&inside, &looped, &not_a_list}) {
    ReadingSender document({item_i32(attr::resolved, 0)}, static_cast<int32_t>(caller->size()), caller->data());
    ReadingSender row({item_i32(attr::cell_row_number, 1)}, document.size(), document.list.data());
    expect_reading_as_walk(document.size(), document.list.data());
    expect_reading_as_walk(row.size(), row.list.data());
    EXPECT_FALSE(row.reading.plain());
  }
}

// A chain longer than a walk follows: the walk is cut after kMaxContinuations
// hops counted from the list it starts at, and so is every reading, also one
// made on top of a reading that was cut.
TEST(ItemReading, LongChainsAreCutWhereTheWalkCutsThem) {
  constexpr int32_t kLists = kMaxContinuations + 4;
  std::vector<std::vector<AttributeItem>> lists(kLists);
  for (int32_t k = kLists - 1; k >= 0; --k) {
    lists[k] = {item_i32(attr::no_wrap, k)};
    if (k == kMaxContinuations - 2) lists[k].push_back(item_i32(attr::control, k));
    if (k == kMaxContinuations - 1) lists[k].push_back(item_i32(attr::end_line, k));
    if (k + 1 < kLists) lists[k].push_back(gen_continue(static_cast<int32_t>(lists[k + 1].size()), lists[k + 1].data()));
  }
  ReadingSender document({item_i32(attr::resolved, 0)}, static_cast<int32_t>(lists[0].size()), lists[0].data());
  ReadingSender row({item_i32(attr::cell_row_number, 1)}, document.size(), document.list.data());
  expect_reading_as_walk(document.size(), document.list.data());
  expect_reading_as_walk(row.size(), row.list.data());
  EXPECT_TRUE(ChainSlots(document.size(), document.list.data(), kCellEventIds).has(attr::end_line));
  EXPECT_FALSE(ChainSlots(row.size(), row.list.data(), kCellEventIds).has(attr::end_line))
      << "one list more in front: the walk ends a list earlier";
}

// A reading answers only in the list it was made for: a copy of the list, a
// list cut shorter, or a reading item away from its place is walked.
TEST(ItemReading, AReadingServesOnlyItsOwnList) {
  std::vector<AttributeItem> caller = {item_i32(attr::no_wrap, 1)};
  ReadingSender row({item_i32(attr::cell_row_number, 2)}, 1, caller.data());
  std::vector<AttributeItem> copy = row.list;
  copy[0] = item_i32(attr::cell_row_number, 3);
  EXPECT_EQ(ItemReading::of(static_cast<int32_t>(copy.size()), copy.data()), nullptr);
  EXPECT_EQ(ChainSlots(static_cast<int32_t>(copy.size()), copy.data(), kCellEventIds).i32(attr::cell_row_number), 3);
  EXPECT_EQ(ItemReading::of(row.size() - 1, row.list.data()), nullptr);
  std::vector<AttributeItem> moved = {row.list[1], row.list[0], row.list[2]};
  EXPECT_EQ(ItemReading::of(3, moved.data()), nullptr);
  // Ids outside the event's are walked for, beside a reading.
  constexpr auto other = chain_ids(attr::cell_row_number, 500);
  caller.push_back(item_i32(500, 4));
  ReadingSender again({item_i32(attr::cell_row_number, 5)}, 2, caller.data());
  const ChainSlots mixed(again.size(), again.list.data(), other);
  EXPECT_EQ(mixed.i32(500), 4);
  EXPECT_EQ(mixed.i32(attr::cell_row_number), 5);
}

// A table view's value: a reading noted as each item is put and lent for the
// list it was sealed for, which a document reads below as a walk would.
void expect_lent_as_walk(std::span<AttributeItem> sent) {
  const int32_t count = static_cast<int32_t>(sent.size());
  const ItemReading* lent = ItemReading::lent_for(count, sent.data());
  ASSERT_NE(lent, nullptr);
  for (int16_t id : kCellEventIdList) {
    SCOPED_TRACE(id);
    EXPECT_EQ(lent->at(ItemReading::place(id)), gen_find_item(count, sent.data(), id));
  }
  ReadingSender document({item_obj(attr::environment, nullptr), item_i32(attr::resolved, 0)}, count, sent.data());
  expect_reading_as_walk(document.size(), document.list.data());
  EXPECT_TRUE(document.reading.plain());
}

// The same room holds value after value; a reading is lent only for the list
// it was sealed for, while its items are as they were put.
TEST(ItemReading, AListReadAsItsItemsArePutIsLentWhileItIsAsPut) {
  RowItems items;
  const std::vector<std::vector<AttributeItem>> values = {
      {item_i32(attr::continue_above, 1), item_i32(500, 2), item_i32(attr::control, 3), item_i32(attr::continue_above, 4)},
      {item_i32(attr::control, 5)},
      {item_i32(500, 6)},
      {}};
  for (const std::vector<AttributeItem>& value : values) {
    items.clear();
    for (const AttributeItem& it : value) items.push_back(it);
    expect_lent_as_walk(items.lent_span());
  }
  items.clear();
  items.push_back(item_i32(500, 7));
  EXPECT_EQ(ItemReading::lent_for(1, items.span().data()), nullptr) << "the room reused: no loan until lent again";
  const std::span<AttributeItem> sent = items.lent_span();
  std::vector<AttributeItem> copy(sent.begin(), sent.end());
  EXPECT_EQ(ItemReading::lent_for(1, copy.data()), nullptr) << "a copy is walked";
  items.push_back(item_i32(attr::control, 8));
  EXPECT_EQ(ItemReading::lent_for(1, sent.data()), nullptr) << "an item put after it ends the loan";
  const ChainSlots before(1, sent.data(), kCellEventIds);
  EXPECT_FALSE(before.has(attr::control));
}

// One loan at a time: a value sent while another is out takes the place, and
// the outer list is walked; a list that goes gives its loan back.
TEST(ItemReading, ANestedOrEndedLoanLeavesTheListToBeWalked) {
  RowItems outer;
  outer.push_back(item_i32(attr::control, 1));
  const std::span<AttributeItem> sent = outer.lent_span();
  AttributeItem* inner_items = nullptr;
  {
    RowItems inner;
    inner.push_back(item_i32(attr::no_wrap, 2));
    inner_items = inner.lent_span().data();
    EXPECT_NE(ItemReading::lent_for(1, inner_items), nullptr);
    EXPECT_EQ(ItemReading::lent_for(1, sent.data()), nullptr);
    ReadingSender document({item_i32(attr::resolved, 0)}, 1, sent.data());
    expect_reading_as_walk(document.size(), document.list.data());
  }
  EXPECT_EQ(ItemReading::lent_for(1, inner_items), nullptr);
  ReadingSender document({item_i32(attr::resolved, 0)}, 1, sent.data());
  EXPECT_EQ(ChainSlots(document.size(), document.list.data(), kCellEventIds).i32(attr::control), 1);
}

// A continuation put among a value's items spoils its reading: the list is
// walked, and a reading made on top of it reads as the walk reads.
TEST(ItemReading, AContinuationPutAmongTheItemsIsWalked) {
  std::vector<AttributeItem> behind = {item_i32(attr::end_line, 1), item_i32(attr::control, 2)};
  RowItems items;
  items.push_back(item_i32(attr::control, 3));
  items.push_back(gen_continue(static_cast<int32_t>(behind.size()), behind.data()));
  items.push_back(item_i32(attr::no_wrap, 4));
  const std::span<AttributeItem> sent = items.lent_span();
  const int32_t count = static_cast<int32_t>(sent.size());
  EXPECT_EQ(ItemReading::lent_for(count, sent.data()), nullptr);
  ReadingSender document({item_i32(attr::resolved, 0)}, count, sent.data());
  expect_reading_as_walk(document.size(), document.list.data());
  const ChainSlots in(document.size(), document.list.data(), kCellEventIds);
  EXPECT_FALSE(in.has(attr::no_wrap));
  EXPECT_EQ(in.i32(attr::end_line), 1);
  EXPECT_EQ(in.i32(attr::control), 3);
}

}  // namespace
