// The storage operations of a document (delete, rename, copy, link, move,
// hide) through the document's methods: an operations table with the
// invariant checker after every row, the refusals that leave the store as it
// was, and the faults mended (bounded chains, resolved self-checks, copies
// across documents).
#include <thread>

#include "destinations/document/document/storage_support.h"
#include "storage_fixture.h"
#include "store_snapshot.h"
#include "support/crash_child.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

using DocstoreStorage = StorageTest;
using Names = std::vector<std::string>;
// An empty list of findings. Comparing problems() with it, instead of testing for emptiness, makes
// a failed check print the findings themselves.
const std::vector<std::string> kSound;

AttributeItem titles_of(std::vector<AttributeItem>& lines) {
  return item_list(attr::template_titles, lines.data(), uint16_t(lines.size()));
}

// A directory \D with the outputs A (a page list before it and a title set)
// and B (the same title set), and an empty directory \E.
class OperationsTable : public StorageTest {
 protected:
  // The page list goes to the document before A is made, and A picks it up; the titles are given
  // with A alone. B names no title set and still shares A's, which is why the use count reads 3
  // once A has been copied. The closing check proves the start sound, so that a later finding
  // comes from the operation under test.
  void SetUp() override {
    StorageTest::SetUp();
    ASSERT_EQ(dir("\\D"), 0) << log_;
    ASSERT_EQ(dir("\\E"), 0) << log_;
    std::vector<AttributeItem> page = {item_i32(attr::number, 1)};
    ASSERT_EQ(send(d_, sel::make_page, item_list(attr::continuation, page.data(), 1)), 0);
    titles_ = {item_obj(attr::positional, stored())};
    ASSERT_EQ(output("\\D\\A", {}, {titles_of(titles_)}), 0) << log_;
    ASSERT_EQ(output("\\D\\B"), 0) << log_;
    ASSERT_EQ(problems("WORK.TREE"), kSound);
  }
  std::vector<AttributeItem> titles_;
};

// One store goes through all the rows, each starting from what the one before left, so rows cannot
// be reordered, dropped or run alone. The store is opened afresh after each operation and closed
// before the next. In copy, move and hard_link the destination comes first and the source second.
TEST_F(OperationsTable, EveryRowKeepsTheStoreSound) {
  struct Row {
    const char* name;
    std::function<Status()> run;
    std::function<void(IsHandle)> check;
  };
  // Carried between lambdas by reference: the first row's check records A's object for the rows
  // after it, and the rename's run hands the number it got back to its own check.
  int32_t a_object = 0, renamed = 0;
  const std::vector<Row> rows = {
      {"hard link: count 2", [&] { return hard_link("\\D\\L", "\\D\\A"); },
       [&](IsHandle s) {
         a_object = object_of(s, "D\\A");
         EXPECT_EQ(object_of(s, "D\\L"), a_object);
         EXPECT_EQ(object_count(s, a_object), 2);
         EXPECT_EQ(order(s, "D", false), (Names{"A#1", "B#1", "L#1"}));
       }},
      {"delete the link: count 1", [&] { return del("\\D\\L"); },
       [&](IsHandle s) { EXPECT_EQ(object_count(s, a_object), 1); }},
      {"same-document copy shares, with its own page list", [&] { return copy("\\D\\C", "\\D\\A"); },
       [&](IsHandle s) {
         const doc_entry_ext a = header(s, obj(a_object)), c = header(s, obj(object_of(s, "D\\C")));
         // The copy gets an object of its own but names A's title set, whose count goes from 2 (A
         // and B) to 3. A page list cannot be shared that way, since the checker wants exactly one
         // reference to each.
         EXPECT_NE(object_of(s, "D\\C"), a_object);
         EXPECT_EQ(c.keys[4], a.keys[4]);
         EXPECT_EQ(use_count(s, "_sys_\\_titles_\\_title_#1"), 3);
         EXPECT_NE(a.keys[2], 0);
         EXPECT_NE(c.keys[2], 0);
         EXPECT_NE(c.keys[2], a.keys[2]);
       }},
      {"delete the first entry fixes both orders", [&] { return del("\\D\\A"); },
       [&](IsHandle s) {
         // A stood at the head, so the directory's first key has to move on to B and B's back key
         // has to become 0, in both orders. The title set loses one use, from 3 to 2.
         EXPECT_EQ(order(s, "D", false), (Names{"B#1", "C#1"}));
         EXPECT_EQ(order(s, "D", true), (Names{"B#1", "C#1"}));
         EXPECT_EQ(use_count(s, "_sys_\\_titles_\\_title_#1"), 2);
       }},
      {"rename keeps the place and answers the number",
       [&] {
         // A named array, because the number is written back into the third item and read after
         // the call; the 0 put in is replaced by 1.
         AttributeItem items[] = {item_text(attr::positional, "\\D\\B"), item_text(attr::name, "Bee"),
                                  item_i32(attr::number, 0)};
         Status st = send(d_, sel::rename_storage, std::span<AttributeItem>(items));
         renamed = item_int(items[2]);
         return st;
       },
       [&](IsHandle s) {
         EXPECT_EQ(renamed, 1);
         EXPECT_EQ(order(s, "D", false), (Names{"Bee#1", "C#1"}));
       }},
      {"move onto a sibling is a rename", [&] { return move("\\D\\Bee", "\\D\\C"); },
       [&](IsHandle s) { EXPECT_EQ(order(s, "D", false), (Names{"Bee#1", "Bee#2"})); }},
      {"move into another directory", [&] { return move("\\E", "\\D\\Bee#2"); },
       [&](IsHandle s) {
         // \E exists already, so the entry lands inside it under its old name. Numbers count
         // within a directory: Bee#2, which the previous row made out of C, becomes Bee#1 there.
         EXPECT_EQ(order(s, "D", false), (Names{"Bee#1"}));
         EXPECT_EQ(order(s, "E", false), (Names{"Bee#1"}));
         EXPECT_EQ(object_count(s, object_of(s, "E\\Bee")), 1);
       }},
      {"contents-only delete keeps the directory", [&] { return del("\\D", {item_flag(attr::contents_only, 1)}); },
       [&](IsHandle s) {
         EXPECT_EQ(order(s, "D", false), Names{});
         const doc_entry_ext d = header(s, "D");
         // Keys 2 to 5 hold the first and last member of the two orders. All four must be 0 in an
         // emptied directory, or they would name members that are gone.
         EXPECT_EQ((std::vector<int32_t>{d.keys[2], d.keys[3], d.keys[4], d.keys[5]}),
                   (std::vector<int32_t>{0, 0, 0, 0}));
         EXPECT_EQ(order(s, "", false), (Names{"D#1", "E#1"}));
       }},
      {"hide a directory", [&] { return op(sel::hide_storage, {item_text(attr::positional, "\\E")}); },
       [&](IsHandle s) {
         // The flag is kept in several headers: on the directory, on the entry inside it, and on
         // that entry's ordering member, which is found through the entry's key 1.
         EXPECT_TRUE(header(s, "E").app_data & 0x200);
         EXPECT_TRUE(header(s, "E\\Bee").app_data & 0x200);
         EXPECT_TRUE(header(s, "E\\_entry_#" + std::to_string(header(s, "E\\Bee").keys[1])).app_data & 0x200);
       }},
      {"show it again", [&] { return op(sel::show_storage, {item_text(attr::positional, "\\E")}); },
       [&](IsHandle s) { EXPECT_FALSE(header(s, "E\\Bee").app_data & 0x200); }},
      {"delete a directory with its subtree", [&] { return del("\\E"); },
       [&](IsHandle s) {
         EXPECT_EQ(order(s, "", false), (Names{"D#1"}));
         // Bee was the last entry with a stored object, so the object, its title set and its page
         // list lose their last reference together and the three pools must be empty.
         EXPECT_EQ(listing(s, "_sys_\\_objs_"), Names{});
         EXPECT_EQ(listing(s, "_sys_\\_titles_"), Names{});
         EXPECT_EQ(listing(s, "_sys_\\_pages_"), Names{});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    ASSERT_EQ(row.run(), 0) << log_;
    IsHandle s = open_store("WORK.TREE");
    row.check(s);
    xysclos(s, 0);
    EXPECT_EQ(problems("WORK.TREE"), kSound);
  }
}

// Cleared before each operation so that only its own notices are compared. The directory is
// announced before its entries; hiding gives kind 0x4000, deleting gives kind 2.
TEST_F(OperationsTable, HidingADirectoryAnnouncesEveryEntry) {
  notices().clear();
  ASSERT_EQ(op(sel::hide_storage, {item_text(attr::positional, "\\D")}), 0) << log_;
  Names paths;
  for (const Notice& n : notices()) {
    EXPECT_EQ(n.kind, 0x4000);
    paths.push_back(n.path);
  }
  EXPECT_EQ(paths, (Names{"\\D", "\\D\\A", "\\D\\B"}));
  notices().clear();
  ASSERT_EQ(del("\\D\\B"), 0) << log_;
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].kind, 2);
  EXPECT_EQ(notices()[0].path, "\\D\\B");
}

// An output made at a path naming an entry by its copy number replaces that
// entry: the object the old entry used is released (no orphan), in its place
// without an anchor, at the anchor with one (the old ordering member goes).
TEST_F(OperationsTable, AnEntryMadeOverACopyNumberReleasesTheOneItReplaces) {
  struct Case {
    const char* name;
    const char* entry;  // the entry replaced, by its copy number
    std::vector<AttributeItem> extra;
    Names order;
  };
  // The cases share one store. The first leaves A, B; the second puts B before A; the third starts
  // from B, A and anchors B at itself, so the anchor goes away with the entry replaced and the new
  // one is expected at the end: A, B again.
  const std::vector<Case> cases = {
      {"in place", "D\\A", {}, {"A#1", "B#1"}},
      {"at an anchor", "D\\B", {item_text(attr::insert_before, "\\D\\A")}, {"B#1", "A#1"}},
      {"anchored at itself", "D\\B", {item_text(attr::insert_after, "\\D\\B")}, {"A#1", "B#1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IsHandle s = open_store("WORK.TREE");
    const int32_t old = object_of(s, c.entry);
    xysclos(s, 0);
    log_.clear();
    ASSERT_EQ(output(std::string("\\") + c.entry + "#1", c.extra), 0) << log_;
    s = open_store("WORK.TREE");
    EXPECT_EQ(order(s, "D", false), c.order);
    EXPECT_NE(object_of(s, c.entry), old);
    // object_count answers -99 for a number that is no longer in the store. The check before it is
    // needed as well: had the new object taken the old number, this one would be looking at the
    // new object.
    EXPECT_EQ(object_count(s, old), -99) << "the replaced entry's object is gone";
    xysclos(s, 0);
    EXPECT_EQ(problems("WORK.TREE"), kSound);
  }
}

// Refusals: each answers its status and leaves the store as it was.
TEST_F(OperationsTable, RefusalsLeaveTheStoreAsItWas) {
  ASSERT_EQ(dir("\\D\\S"), 0) << log_;
  ASSERT_EQ(op(sel::link_storage, {item_text(attr::positional, "\\Lnk"), item_text(attr::positional, "\\D"),
                                   item_flag(attr::soft_link, 1)}),
            0)
      << log_;
  struct Case {
    const char* name;
    std::function<Status()> run;
    uint32_t status;
  };
  // The link cases show that a comparison of path texts is not enough: \Lnk\X does not begin with
  // \D, yet it means \D\X, inside the source. The cases do not depend on each other, because each
  // must leave the store unchanged.
  const std::vector<Case> cases = {
      {"copy onto itself", [&] { return copy("\\D", "\\D", {item_i32(attr::depth_limit, -1)}); }, 0x801221D8},
      {"copy into its own subdirectory", [&] { return copy("\\D\\S", "\\D"); }, 0x801221D8},
      {"copy into itself through a link", [&] { return copy("\\Lnk\\X", "\\D", {item_i32(attr::depth_limit, -1)}); },
       0x801221D8},
      {"move into itself through a link", [&] { return move("\\Lnk\\X", "\\D", {item_i32(attr::depth_limit, -1)}); },
       0x801221D8},
      {"move onto itself", [&] { return move("\\D\\A", "\\D\\A"); }, 0x80122197},
      {"root onto root", [&] { return copy("\\", "\\"); }, 0x80122197},
      {"moving the root", [&] { return move("\\E", "\\"); }, 0x801221C1},
      {"hiding the root", [&] { return op(sel::hide_storage, {item_text(attr::positional, "\\")}); }, 0x8012222E},
      {"a hard link to a directory", [&] { return hard_link("\\H", "\\D"); }, 0x8012219F},
      {"renaming the root path", [&] { return op(sel::rename_storage, {item_text(attr::positional, "\\"),
                                                                       item_text(attr::name, "X")}); },
       0x801221A5},
      {"a name with a backslash", [&] { return op(sel::rename_storage, {item_text(attr::positional, "\\D\\A"),
                                                                        item_text(attr::name, "a\\b")}); },
       0x80122004},
      {"a name with a number sign", [&] { return op(sel::rename_storage, {item_text(attr::positional, "\\D\\A"),
                                                                          item_text(attr::name, "a#2")}); },
       0x80122004},
      {"a missing source", [&] { return copy("\\E", "\\Nope"); }, 0x80122163},
  };
  // Taken once, so that every refusal is measured against the same state. The object pool is
  // included because a refused copy could leave a stored object behind without touching either
  // directory.
  IsHandle s = open_store("WORK.TREE");
  const Names root = order(s, "", false), d = order(s, "D", false);
  const std::string objs = testing::PrintToString(listing(s, "_sys_\\_objs_"));
  xysclos(s, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    EXPECT_EQ(uint32_t(c.run()), c.status) << log_;
    s = open_store("WORK.TREE");
    EXPECT_EQ(order(s, "", false), root);
    EXPECT_EQ(order(s, "D", false), d);
    EXPECT_EQ(testing::PrintToString(listing(s, "_sys_\\_objs_")), objs);
    xysclos(s, 0);
    EXPECT_EQ(problems("WORK.TREE"), kSound);
  }
  // Unlike hiding the root, showing it is not refused.
  EXPECT_EQ(op(sel::show_storage, {item_text(attr::positional, "\\")}), 0);
}

TEST_F(DocstoreStorage, ADocumentOpenedForReadingRefusesEveryOperation) {
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(release(d_), 0);
  d_ = document({item_text(attr::name, "Work.Tree"), item_i32(attr::access, 1)});
  const std::vector<std::pair<const char*, std::function<Status()>>> cases = {
      {"delete", [&] { return del("\\D"); }},
      {"delete the document", [&] { return op(sel::delete_storage, {item_obj(attr::positional, nullptr)}); }},
      {"rename", [&] { return op(sel::rename_storage, {item_text(attr::positional, "\\D"), item_text(attr::name, "X")}); }},
      {"copy", [&] { return copy("\\X", "\\D"); }},
      {"move", [&] { return move("\\X", "\\D"); }},
      {"link", [&] { return hard_link("\\X", "\\D"); }},
      {"hide", [&] { return op(sel::hide_storage, {item_text(attr::positional, "\\D")}); }},
  };
  for (const auto& [name, run] : cases) EXPECT_EQ(uint32_t(run()), 0x801221F9u) << name;
  EXPECT_TRUE(store_exists("WORK.TREE"));
}

// The cases amount to this: a letter, or one underscore and then a letter, comes first, and digits
// may follow later. Backslash and number sign are out because paths use them to separate levels
// and copy numbers.
TEST(DocstoreNames, ValidEntryNames) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"a", true}, {"_a", true}, {"A_1", true}, {"", false}, {"_", false},
      {"__a", false}, {"_1", false}, {"1a", false}, {"a\\b", false}, {"a#1", false}};
  for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_name(name), valid) << name;
}

// Three data descriptions chained through key 0, each used by the one object.
class ChainTest : public StorageTest {
 protected:
  // Writes through the store functions instead of the document's methods, so that a looping chain
  // can be built too. With last_key 0 the chain runs 1, 2, 3 and ends; with 1 it goes from 3 back
  // to 1.
  void chain_of_three(int32_t last_key) {
    ASSERT_EQ(output("\\A"), 0) << log_;
    IsHandle s = open_store("WORK.TREE", is_access::update);
    for (int32_t n = 1; n <= 3; ++n) {
      doc_entry_ext h{};
      h.version = 2;
      h.type_flags = 0x100;
      h.version2 = 4;
      // The link is written before the next item exists, so the chain holds only if the new
      // members are numbered 1, 2 and 3 in turn.
      h.keys[0] = n < 3 ? n + 1 : last_key;
      uint8_t bytes[120];
      encode_doc_entry_ext(h, bytes);
      OpenRecord r{};
      r.info = bytes;
      r.info_length = 120;
      IsHandle m = 0;
      int32_t number = -1;
      ASSERT_EQ(xysopen(s, &m, "_sys_\\_data_\\_meta_", 19, &number, is_kind::member, is_access::write_new, &r), 0);
      ASSERT_EQ(xysclos(m, 0), 0);
      r = OpenRecord{};
      r.offset = 1;
      ASSERT_EQ(xysattu(s, "_sys_\\_data_\\_meta_", 19, number, is_attr::use_count, &r), 0);
    }
    const int32_t object = object_of(s, "A");
    // Only key 0 changes, but all 120 bytes are written back: starting from an empty header would
    // wipe the object's other keys.
    doc_entry_ext o = header(s, obj(object));
    o.keys[0] = 1;
    uint8_t bytes[120];
    encode_doc_entry_ext(o, bytes);
    OpenRecord r{};
    r.info = bytes;
    r.info_length = 120;
    const std::string path = obj(object);
    ASSERT_EQ(xysattu(s, path.data(), int32_t(path.size()), 0, is_attr::info, &r), 0);
    ASSERT_EQ(xysclos(s, 0), 0);
  }
};

// The copy shares the chain, so each item has count 2; deleting \A brings it to 1 and deleting \B
// to 0. A release that stopped at the first item would leave _meta_#2 and _meta_#3 behind as
// orphans.
TEST_F(ChainTest, ReleasingAChainReleasesEveryItem) {
  chain_of_three(0);
  ASSERT_EQ(problems("WORK.TREE"), kSound);
  ASSERT_EQ(copy("\\B", "\\A"), 0) << log_;  // every item of the chain one use more
  IsHandle s = open_store("WORK.TREE");
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(use_count(s, "_sys_\\_data_\\_meta_#" + std::to_string(n)), 2) << n;
  xysclos(s, 0);
  EXPECT_EQ(problems("WORK.TREE"), kSound);
  ASSERT_EQ(del("\\A"), 0) << log_;
  ASSERT_EQ(del("\\B"), 0) << log_;
  s = open_store("WORK.TREE");
  EXPECT_EQ(listing(s, "_sys_\\_data_"), Names{});
  xysclos(s, 0);
  EXPECT_EQ(problems("WORK.TREE"), kSound);
}

// A chain that loops ends with an error naming the item, never endless
// recursion, and the store keeps everything.
TEST_F(ChainTest, AChainThatLoopsIsReportedAndLeftAlone) {
  chain_of_three(1);
  EXPECT_EQ(uint32_t(del("\\A")), 0x80122018u);
  // The walk goes 1, 2, 3 and meets 1 again, so that is the item named.
  EXPECT_NE(log_.find("_meta_#1"), std::string::npos) << log_;
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (Names{"A#1"}));
  EXPECT_EQ(listing(s, "_sys_\\_data_").size(), 3u);
  xysclos(s, 0);
}

// A second document: \P with X and Y sharing one title set, and a soft link
// to X within that document (its label empty).
class CrossDocument : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    other_ = document({item_text(attr::name, "Work.Other"), item_i32(attr::access, 2),
                       item_obj(attr::string_manager, strings_)});
    ASSERT_EQ(make("\\P", 1, 4, {}, other_), 0) << log_;
    lines_ = {item_obj(attr::positional, stored())};
    ASSERT_EQ(other_output("\\P\\X", {titles_of(lines_)}), 0) << log_;
    ASSERT_EQ(other_output("\\P\\Y"), 0) << log_;
    ASSERT_EQ(op(sel::link_storage, {item_text(attr::positional, "\\P\\Lk"), item_text(attr::positional, "\\P\\X"),
                                     item_flag(attr::soft_link, 1)},
                 other_),
              0)
        << log_;
  }
  // Runs even when SetUp stopped early, hence the test for null. The second document was given the
  // base fixture's string manager, so it is released before the base is torn down.
  void TearDown() override {
    if (other_) {
      EXPECT_EQ(release(other_), 0);
    }
    StorageTest::TearDown();
  }
  // Makes the entry first and then its output; if the first step fails, its status is returned and
  // the second is not tried. Extra attributes go behind the path and the object, which stay first.
  Status other_output(const std::string& path, std::vector<AttributeItem> out = {}) {
    Status s = make(path, 2, 1, {}, other_);
    std::vector<AttributeItem> items = {item_text(attr::positional, path), item_obj(attr::positional, stored())};
    items.insert(items.end(), out.begin(), out.end());
    return failed(s) ? s : send(other_, sel::make_output, std::span<AttributeItem>(items));
  }
  Object* other_ = nullptr;
  std::vector<AttributeItem> lines_;
};

TEST_F(CrossDocument, ASharedTitleSetIsCopiedOnceAndALinkKeepsItsTarget) {
  ASSERT_EQ(copy("\\Q", "\\P", {item_obj(attr::document, other_), item_i32(attr::depth_limit, -1)}), 0) << log_;
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "Q", false), (Names{"X#1", "Y#1", "Lk#1"}));
  // X and Y share a set in the source, so the copy has to remember what it has already copied: one
  // set with two uses, not two sets with one use each.
  EXPECT_EQ(listing(s, "_sys_\\_titles_"), (Names{"_title_#1"}));
  EXPECT_EQ(use_count(s, "_sys_\\_titles_\\_title_#1"), 2);
  // An empty label means the link's own document. Carried over unchanged it would look for \P\X in
  // Work.Tree, where there is none, so the copy has to fill in the source document's name.
  EXPECT_EQ(label_of(s, "Q\\Lk\\_link_"), "Work.Other");
  xysclos(s, 0);
  EXPECT_EQ(problems("WORK.TREE"), kSound);
  EXPECT_EQ(problems("WORK.OTHER"), kSound);
}

TEST_F(CrossDocument, AMoveFromAnotherDocumentDeletesThereOnlyAfterTheCopy) {
  ASSERT_EQ(move("\\Q", "\\P\\Y", {item_text(attr::document, "Work.Other")}), 0) << log_;
  IsHandle s = open_store("WORK.OTHER");
  EXPECT_EQ(order(s, "P", false), (Names{"X#1", "Lk#1"}));
  xysclos(s, 0);
  s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (Names{"Q#1"}));
  xysclos(s, 0);
  EXPECT_EQ(problems("WORK.TREE"), kSound);
  EXPECT_EQ(problems("WORK.OTHER"), kSound);
  // A copy that fails leaves the source entry where it was.
  EXPECT_TRUE(failed(move("\\Q", "\\P\\Nope", {item_text(attr::document, "Work.Other")})));
  EXPECT_EQ(problems("WORK.OTHER"), kSound);
}

// Two tasks, each on a thread of its own, copy across the two documents in
// opposite directions at once: both documents are locked in one order, so
// neither copy waits for the other for ever, and every copy lands whole.
TEST_F(CrossDocument, TwoTasksCopyingCrossWaysBothFinish) {
  ASSERT_EQ(dir("\\D"), 0) << log_;
  ASSERT_EQ(output("\\D\\A"), 0) << log_;
  Task* second = host_task_begin(session_, "SECOND");
  ASSERT_NE(second, nullptr);
  constexpr int kRounds = 12;
  // Each round copies a whole tree to a new target, such as \Q1 to \Q12, and the first failure
  // ends the loop and is returned. Several rounds make it likelier that the two copies really
  // overlap. The task is set inside, on the thread that does the copying.
  auto rounds = [&](Task* task, Object* into, Object* from, const std::string& target, const char* source) {
    host_set_current_task(task);
    Status worst = 0;
    for (int k = 1; k <= kRounds && !failed(worst); ++k)
      worst = copy(target + std::to_string(k), source,
                   {item_obj(attr::document, from), item_i32(attr::depth_limit, -1), item_flag(attr::no_notices, 1)},
                   into);
    return worst;
  };
  Task* first = host_current_task();
  Status into_tree = 0, into_other = 0;
  // Each thread writes where the other reads; if both locked their destination first, each could
  // hold what the other waits for. No ASSERT may stand between here and the join, since destroying
  // a std::thread that is not joined ends the program. The statuses are read only after the join
  // for the same two threads' sake.
  std::thread other_way([&] { into_other = rounds(second, other_, d_, "\\R", "\\D"); });
  into_tree = rounds(first, d_, other_, "\\Q", "\\P");
  other_way.join();
  EXPECT_EQ(into_tree, 0) << log_;
  EXPECT_EQ(into_other, 0) << log_;
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false).size(), 1u + kRounds) << "D and each Q";
  EXPECT_EQ(order(s, "Q" + std::to_string(kRounds), false), (Names{"X#1", "Y#1", "Lk#1"}));
  xysclos(s, 0);
  s = open_store("WORK.OTHER");
  EXPECT_EQ(order(s, "", false).size(), 1u + kRounds) << "P and each R";
  EXPECT_EQ(order(s, "R" + std::to_string(kRounds), false), (Names{"A#1"}));
  xysclos(s, 0);
  EXPECT_EQ(problems("WORK.TREE"), kSound);
  EXPECT_EQ(problems("WORK.OTHER"), kSound);
  // Ended only after the join, because the other thread runs under this task until its last copy.
  host_task_end(second);
}

// The copy walk comes back up as many levels as it went down: entries after
// a deep subtree land in their own directory.
TEST_F(DocstoreStorage, EntriesAfterADeepSubtreeLandInTheirDirectory) {
  // Parents are listed before their children. From \T\S1\S2\S3 the copy has three levels to climb
  // before it comes to Y; climbing only one would put Y into \U\S1\S2.
  for (const char* p : {"\\T", "\\T\\S1", "\\T\\S1\\S2", "\\T\\S1\\S2\\S3"}) ASSERT_EQ(dir(p), 0) << p << log_;
  ASSERT_EQ(output("\\T\\S1\\S2\\S3\\X"), 0) << log_;
  ASSERT_EQ(output("\\T\\Y"), 0) << log_;
  ASSERT_EQ(copy("\\U", "\\T", {item_i32(attr::depth_limit, -1)}), 0) << log_;
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "U", false), (Names{"S1#1", "Y#1"}));
  EXPECT_EQ(order(s, "U\\S1\\S2\\S3", false), (Names{"X#1"}));
  xysclos(s, 0);
  EXPECT_EQ(problems("WORK.TREE"), kSound);
  // Depth 0: the direct entries only; a subdirectory is made but stays empty.
  ASSERT_EQ(copy("\\V", "\\T"), 0) << log_;
  s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "V", false), (Names{"S1#1", "Y#1"}));
  EXPECT_EQ(order(s, "V\\S1", false), Names{});
  xysclos(s, 0);
  EXPECT_EQ(problems("WORK.TREE"), kSound);
}

TEST_F(DocstoreStorage, RenamingADocumentIntoAnotherLibraryMovesTheWholeStore) {
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(output("\\D\\A"), 0);
  // A null object in place of a path stands for the document itself. The name given in lower case
  // is kept as Quvuser.Moved, and its store is found as QUVUSER.MOVED.
  ASSERT_EQ(op(sel::rename_storage, {item_obj(attr::positional, nullptr), item_text(attr::name, "quvuser.moved")}), 0)
      << log_;
  EXPECT_EQ(name_of(d_), "Quvuser.Moved");
  EXPECT_FALSE(store_exists("WORK.TREE"));
  ASSERT_TRUE(store_exists("QUVUSER.MOVED"));
  EXPECT_EQ(problems("QUVUSER.MOVED"), kSound);
  IsHandle s = open_store("QUVUSER.MOVED");
  EXPECT_EQ(order(s, "D", false), (Names{"A#1"}));
  xysclos(s, 0);
  // The document goes on working under its new name.
  ASSERT_EQ(output("\\D\\B"), 0) << log_;
  // Within a library; a name that is taken; a name that does not split.
  ASSERT_EQ(op(sel::rename_storage, {item_obj(attr::positional, nullptr), item_text(attr::name, "quvuser.again")}), 0)
      << log_;
  EXPECT_TRUE(store_exists("QUVUSER.AGAIN"));
  Object* taken = document({item_text(attr::name, "Quvuser.Taken"), item_i32(attr::access, 2)});
  EXPECT_EQ(uint32_t(op(sel::rename_storage, {item_obj(attr::positional, nullptr), item_text(attr::name, "Quvuser.Taken")})),
            0x8012222Fu);
  EXPECT_EQ(uint32_t(op(sel::rename_storage, {item_obj(attr::positional, nullptr), item_text(attr::name, "a.b.c")})),
            0x80122230u);
  EXPECT_EQ(release(taken), 0);
  EXPECT_EQ(problems("QUVUSER.AGAIN"), kSound);
}

// The writer killed before each of its writes: the old store is whole and
// sound, whatever the new one holds (a half-made new store is removed
// before the next attempt).
TEST_F(DocstoreStorage, AnInterruptedRenameIntoAnotherLibraryKeepsTheOldStore) {
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(output("\\D\\A"), 0);
  const std::string before = snapshot("WORK.TREE");
  int64_t n = 1;
  // A run that is not killed had fewer than n writes to make, so the rename went through and the
  // loop ends. The bound of 400 only keeps the test from going on without end.
  for (; n < 400; ++n) {
    const bool killed = testing_support::kill_at_store_write(n, [&] {
      op(sel::rename_storage, {item_obj(attr::positional, nullptr), item_text(attr::name, "quvuser.moved")});
    });
    if (!killed) break;
    EXPECT_EQ(snapshot("WORK.TREE"), before) << "killed at write " << n;
    EXPECT_EQ(problems("WORK.TREE"), kSound) << "killed at write " << n;
    // Left in place, it would be a name already taken for the next attempt. 13 is the length of
    // the name.
    if (store_exists("QUVUSER.MOVED")) yolv::yoldels("QUVUSER.MOVED", 13);
  }
  // Shows that kills did take place: leaving with n at 3 or more means that writes 1 and 2 were
  // both interrupted. The store checked next comes from the run that finished.
  EXPECT_GT(n, 2);
  EXPECT_EQ(problems("QUVUSER.MOVED"), kSound);
}

// The status is asserted before the pointer is dropped: had the deletion failed, the document
// would still be there to release.
TEST_F(DocstoreStorage, DeletingTheDocumentEndsIt) {
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(op(sel::delete_storage, {item_obj(attr::positional, nullptr)}), 0) << log_;
  d_ = nullptr;  // the document ended with its store
  EXPECT_FALSE(store_exists("WORK.TREE"));
}

}  // namespace
}  // namespace document_test
