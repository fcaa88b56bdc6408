// BI.CELLCLTN and its iterator: filing cells, roll-outs into the spill store
// and their merge order, walks before and after a spill, node reuse, the
// collection that never spills, and damaged spill members.
#include <algorithm>
#include <map>
#include <random>

#include "host/core/faults.h"
#include "report_fixture.h"

using namespace testing_support;

namespace {
// Files cells under three-part keys, forces them out of memory into a stored member, and checks
// that a walk still gives each cell once and in key order. Tests fill a collection with add(),
// send make_room to the collection or its iterator to cause a roll-out, and compare walk() with
// the expected cells. Many checks look straight into the collection's data: the tree in memory,
// the stored member now serving as input, and whether anything was spilled. Pool block counts show
// whether nodes are reused.
class CellCollectionTest : public ReportTest {};

// The name is taken by its stored length, not up to a closing zero.
std::string member_name(const SpillMember& m) { return std::string(m.name, static_cast<size_t>(m.name_length)); }

TEST_F(CellCollectionTest, GetOrAddAnswersTheCellThereAndKeepsTheSpare) {
  Object* cells = collection();
  CellRecord* first = nullptr;
  CellRecord* again = nullptr;
  EXPECT_FALSE(add(cells, {1, 2, 3}, 10, {}, &first));
  const int64_t blocks = pool_blocks_live();
  EXPECT_TRUE(add(cells, {1, 2, 3}, 11, {}, &again));
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->value.v.i32, 10) << "the cell there is answered, not replaced";
  // A key that is already there can leave a node allocated but unused. The count is taken again
  // here, and the next new key must not raise it.
  const int64_t with_spare = pool_blocks_live();
  EXPECT_FALSE(add(cells, {1, 2, 4}, 12));
  EXPECT_EQ(pool_blocks_live(), with_spare) << "the spare node kept by the present key takes the new one";
  EXPECT_GE(with_spare, blocks);

  // Four items: no item 599 is written.
  AttributeItem items[5] = {item_i32(0, 1), item_i32(0, 2), item_i32(0, 3), item_of(0, ty::v64),
                            item_i32(attr::key_present, 77)};
  EXPECT_EQ(wobmth(cells, nullptr, sel::get_or_add, 4, items), 0);
  EXPECT_EQ(items[3].v.ptr, first);
  EXPECT_EQ(items[4].type, ty::i32);
  // The fifth item lies past the count of 4 passed in, so it keeps the type and the 77 it was made
  // with.
  EXPECT_EQ(items[4].v.i32, 77);
}

TEST_F(CellCollectionTest, RollOutsMergeInKeyOrderThroughAlternatingMembers) {
  Object* cells = collection();
  Object* it = iterator(cells);
  // Plays the collection's part: the map sorts by key, and emplace keeps the first value filed
  // under a key, just as get_or_add does.
  std::map<Key, int32_t> oracle;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> any(-3, 40);
  std::vector<std::string> names;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 60; ++i) {
      // Headings (k0 -2 and -1) among the data cells.
      Key k{i % 10 == 0 ? -2 : i % 10 == 1 ? -1 : any(rng), any(rng), any(rng)};
      const int32_t value = round * 1000 + i;
      // add() answers true for a key in memory and also for one rolled out in an earlier round; in
      // both cases the earlier value stands.
      if (!add(cells, k, value)) oracle.emplace(k, value);
    }
    EXPECT_EQ(send(cells, sel::make_room), 0);
    names.push_back(member_name(cells_data(cells)->input));
    EXPECT_EQ(cells_data(cells)->root, nullptr);
    // A roll-out merges the tree with the member written before it, so the new member counts all
    // cells so far and not only this round's.
    EXPECT_EQ(cells_data(cells)->input.count, static_cast<int64_t>(oracle.size()));
  }
  // The old member is read while the new one is written, so the two need different names; the
  // third round takes the first name again.
  EXPECT_EQ(names, (std::vector<std::string>{"_outcells_", "_incells_", "_outcells_"}));
  // A last group stays in memory; the walk's reset rolls it out too.
  for (int i = 0; i < 20; ++i) {
    // The second part, -5, lies below the -3 to 40 of the random parts and the third is different
    // each time, so all twenty keys are new.
    Key k{any(rng), -5, i};
    if (!add(cells, k, 5000 + i)) oracle.emplace(k, 5000 + i);
  }
  std::vector<Seen> want;
  for (const auto& [k, v] : oracle) want.push_back({k, v, {}, {}});
  EXPECT_EQ(walk(it), want);
  EXPECT_EQ(walk(it), want) << "a second walk after a spill sees every cell again";
  EXPECT_EQ(cells_data(cells)->spilled, 1);
}

TEST_F(CellCollectionTest, HeadingsComeFirstInEveryWalk) {
  Object* cells = collection();
  Object* it = iterator(cells);
  for (Key k : {Key{3, 0, 0}, Key{-1, 5, 0}, Key{0, 0, 0}, Key{-2, 9, 0}, Key{-1, 1, 1}, Key{-2, -4, 0}}) add(cells, k, 1);
  std::vector<int32_t> before;
  for (const Seen& s : walk(it)) before.push_back(s.key[0]);
  // The first part sorts as a signed number, so -2 and -1 come before 0 although the cells were
  // filed out of order.
  EXPECT_EQ(before, (std::vector<int32_t>{-2, -2, -1, -1, 0, 3}));
  EXPECT_EQ(send(cells, sel::make_room), 0);
  std::vector<int32_t> after;
  for (const Seen& s : walk(it)) after.push_back(s.key[0]);
  // The cells now come from the stored member. Comparing stored keys as unsigned numbers would
  // move the negative ones to the end.
  EXPECT_EQ(after, before);
}

TEST_F(CellCollectionTest, ARolledOutKeyIsStillPresent) {
  Object* cells = collection();
  Object* it = iterator(cells);
  add(cells, {4, 1, 0}, 1, "first");
  ASSERT_EQ(send(cells, sel::make_room), 0);
  AttributeItem got[4] = {item_i32(0, 4), item_i32(0, 1), item_i32(0, 0), item_of(0, ty::v64)};
  // A key that is not in memory is no error here: the status is 0 and the cell comes back null.
  EXPECT_EQ(send(cells, sel::get_attrs, std::span<AttributeItem>(got)), 0);
  EXPECT_EQ(got[3].v.ptr, nullptr) << "get searches memory only";
  // A cell filed like the view does, at the first stack level that is free:
  // the rolled-out key is found, so the value goes one level down.
  int32_t level = 0;
  while (add(cells, {4, 1, level}, 2, "second")) ++level;
  EXPECT_EQ(level, 1);
  // One walk joins the stored cell at level 0 with the one still in memory at level 1.
  EXPECT_EQ(walk(it), (std::vector<Seen>{{{4, 1, 0}, 1, {}, "first"}, {{4, 1, 1}, 2, {}, "second"}}));
}

TEST_F(CellCollectionTest, StringHandleValuesSpillAsTheirText) {
  Object* cells = collection();
  Object* it = iterator(cells);
  add_text_value(cells, {0, 0, 0}, "Mittelwert");
  add_text_value(cells, {0, 1, 0}, "");
  add(cells, {0, 2, 0}, -9, "note");
  ASSERT_EQ(send(cells, sel::make_room), 0);
  // The cells with a text value show 0 as their number, while the last one keeps both its number
  // and a text of its own.
  EXPECT_EQ(walk(it), (std::vector<Seen>{{{0, 0, 0}, 0, "Mittelwert", {}}, {{0, 1, 0}, 0, {}, {}},
                                         {{0, 2, 0}, -9, {}, "note"}}));
}

TEST_F(CellCollectionTest, ARollOutBehindTheWalkDeliversNoCellTwice) {
  Object* cells = collection();
  Object* it = iterator(cells);
  std::vector<Seen> want;
  for (int32_t a = 0; a < 3; ++a)
    for (int32_t c = 0; c < 4; ++c) {
      // The loops run in key order, so want can be filled alongside without sorting.
      add(cells, {a, 7, c}, a * 10 + c);
      want.push_back({{a, 7, c}, a * 10 + c, {}, {}});
    }
  ASSERT_EQ(send(it, sel::reset), 0);
  std::vector<Seen> got;
  // Six steps pass (0, 7, 0) to (0, 7, 3), then (1, 7, 0) and (1, 7, 1).
  for (int i = 0; i < 6; ++i) {
    AttributeItem next = item_of(0, ty::v64);
    ASSERT_EQ(send(it, sel::next, next), 0);
    // Copied at once, as the record may not outlast the roll-out that follows.
    got.push_back(seen(static_cast<CellRecord*>(next.v.ptr)));
  }
  // The walk stands on (1, 7, 1): the cells up to it go, the rest is stored.
  ASSERT_EQ(send(it, sel::make_room), 0);
  // Of the twelve cells, the two left under 1 and the four under 2 are stored: 2 + 4 = 6.
  EXPECT_EQ(cells_data(cells)->input.count, 6);
  for (;;) {
    AttributeItem next = item_of(0, ty::v64);
    ASSERT_EQ(send(it, sel::next, next), 0);
    // The end of the walk is a null cell with status 0, not an error.
    if (!next.v.ptr) break;
    got.push_back(seen(static_cast<CellRecord*>(next.v.ptr)));
  }
  EXPECT_EQ(got, want);
}

TEST_F(CellCollectionTest, PartialRollOutsThatChangeNothing) {
  Object* cells = collection();
  for (int32_t c = 0; c < 3; ++c) add(cells, {1, 1, c}, c);
  struct Case {
    const char* what;
    std::vector<int32_t> key;
  } cases[] = {{"absent cell", {1, 2}}, {"the last cell", {1, 1, 2}}};
  for (const Case& c : cases) {
    std::vector<AttributeItem> items;
    // The parts passed name the cell behind which the roll-out would begin. {1, 2} matches none,
    // and nothing follows {1, 1, 2}, so both requests answer 0 and leave the tree in memory.
    for (int32_t k : c.key) items.push_back(item_i32(0, k));
    EXPECT_EQ(send(cells, sel::make_room, std::span<AttributeItem>(items)), 0) << c.what;
    EXPECT_EQ(cells_data(cells)->spilled, 0) << c.what;
    EXPECT_NE(cells_data(cells)->root, nullptr) << c.what;
  }
}

TEST_F(CellCollectionTest, NeverSpillingCollectionKeepsItsCells) {
  Object* cells = collection(true);
  Object* it = iterator(cells);
  add(cells, {-2, 0, 0}, 3);
  add(cells, {-1, 0, 0}, 4);
  // The answer is 0 even though nothing is moved, so the status alone does not tell whether room
  // was made.
  EXPECT_EQ(send(cells, sel::make_room), 0);
  EXPECT_EQ(send(it, sel::make_room), 0);
  EXPECT_EQ(cells_data(cells)->spilled, 0);
  // No store is opened at all for such a collection.
  EXPECT_EQ(cells_data(cells)->store, 0u);
  EXPECT_EQ(walk(it), (std::vector<Seen>{{{-2, 0, 0}, 3, {}, {}}, {{-1, 0, 0}, 4, {}, {}}}));
}

TEST_F(CellCollectionTest, RemoveAllReusesTheNodes) {
  Object* cells = collection();
  Object* it = iterator(cells);
  for (int32_t i = 0; i < 50; ++i) add(cells, {i, 0, 0}, i);
  ASSERT_EQ(send(cells, sel::remove_all), 0);
  EXPECT_TRUE(walk(it).empty());
  // Counted after remove_all, so it includes the fifty nodes kept for reuse.
  const int64_t blocks = pool_blocks_live();
  for (int32_t i = 0; i < 50; ++i) add(cells, {0, i, 0}, i);
  EXPECT_EQ(pool_blocks_live(), blocks) << "the old nodes take the new cells";
  EXPECT_EQ(walk(it).size(), 50u);
  // After a spill, remove_all forgets the stored cells too.
  ASSERT_EQ(send(cells, sel::make_room), 0);
  ASSERT_EQ(send(cells, sel::remove_all), 0);
  // Had the stored member still been used as input, its fifty cells would turn up here.
  EXPECT_TRUE(walk(it).empty());
}

// A spill member that is cut short or altered is reported, and the collection
// can still be deleted.
TEST_F(CellCollectionTest, DamagedSpillMembers) {
  struct Case {
    const char* what;
    size_t keep;         // bytes of the member kept
    int32_t byte_at;     // a byte changed (-1: none)
    uint8_t value;
  } cases[] = {
      {"cut inside the first value", 3, -1, 0},
      {"cut inside a text", 30, -1, 0},
      {"unknown value type", 10000, 3, 0x63},
      {"text length out of bounds", 10000, 20, 0x80},
  };
  for (const Case& c : cases) {
    Object* cells = collection();
    Object* it = iterator(cells);
    add(cells, {1, 0, 0}, 5, "some text");
    add(cells, {2, 0, 0}, 6, "more");
    ASSERT_EQ(send(cells, sel::make_room), 0);
    CellCollectionData* d = cells_data(cells);
    // Read the member whole, then write back its damaged form.
    IsHandle h = 0;
    OpenRecord record{};
    ASSERT_EQ(xysopen(d->store, &h, d->input.name, d->input.name_length, nullptr, is_kind::member,
                      is_access::read | is_access::whole, &record),
              0);
    // Copied while the member is open, since the buffer came with that opening and the handle is
    // used again for writing.
    std::vector<uint8_t> bytes(record.buffer, record.buffer + record.length);
    xysclos(h, 0);
    // A keep of 10000 is more than the member holds, so min leaves those cases at full length.
    bytes.resize(std::min(bytes.size(), c.keep));
    // The index must lie within the bytes kept. Each case either cuts or changes a byte, not both.
    if (c.byte_at >= 0) bytes[static_cast<size_t>(c.byte_at)] = c.value;
    // Written under the same name, so the collection, whose own data is unchanged, reads the
    // damaged bytes on its next walk.
    ASSERT_EQ(xysopen(d->store, &h, d->input.name, d->input.name_length, nullptr, is_kind::member,
                      is_access::write_new, nullptr),
              0);
    ASSERT_EQ(itemstore_append(h, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(xysclos(h, 0), 0);
    Status s = 0;
    walk(it, &s);
    EXPECT_TRUE(status_is(s, st::stream_unreadable)) << c.what << ": " << std::hex << s;
    forget(it);
    forget(cells);
    // The iterator goes before the collection it walks, and both deletes must answer 0 in spite of
    // the failed read.
    EXPECT_EQ(host_delete(it), 0) << c.what;
    EXPECT_EQ(host_delete(cells), 0) << c.what;
  }
}
}  // namespace
