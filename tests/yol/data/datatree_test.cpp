// YOL.DATATREE through the class system: the shape puts build, the level
// rules, delivery to readers and the tree's end, the stored form and its
// replay, the dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "support/class_builder.h"
#include "yol/data/datatree_data.h"
#include "yol/persist/persist_fixture.h"

using namespace testing_support;

namespace {

// Builds trees by putting values at levels and checks what readers receive, what the dump prints
// and what a stored tree gives back. A test class registered in SetUp serves as reader: its method
// writes the delivered tree as a string such as "1(2,3(4),5)" and adds it to a static list, which
// the tests inspect after term. SetUp empties that list and lends the string manager to the code
// that writes the string. The second fixture stores a tree in a directory and lets a new tree
// replay it to the same kind of reader.
struct TreeCall {
  std::string shape;  // the delivered tree, written as "value(child,child)"
  int32_t code;
  int32_t reader_items;
};

// The reader method is a plain function with no access to the test object, so its results go
// through this static list. It outlives a test, hence the clear in SetUp.
std::vector<TreeCall>& calls() {
  static std::vector<TreeCall> c;
  return c;
}
Object* g_strings = nullptr;

// Walks the siblings in a loop and recurses only into children, so the recursion is as deep as the
// tree has levels. A null node gives an empty string. Values that are neither handle nor text are
// read as int32.
std::string shape(const DataTreeNode* n) {
  std::string out;
  for (; n; n = n->next_sibling) {
    if (!out.empty()) out += ",";
    if (n->value.type == ty::handle) out += yolgstr_copy(g_strings, static_cast<StringHandle>(n->value.v.ptr));
    else if (n->value.type == ty::text) out += std::string(n->value.text_view());
    else out += std::to_string(n->value.v.i32);
    if (n->first_child) out += "(" + shape(n->first_child) + ")";
  }
  return out;
}

Status tree_reader(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The items are found by position, not by id, so the count is checked before the array is
  // indexed.
  if (count != treeitem::count) return st::bad_item;
  calls().push_back({shape(static_cast<const DataTreeNode*>(items[treeitem::root].v.ptr)), items[treeitem::code].v.i32,
                     items[treeitem::reader_items].v.counted.len});
  return 0;
}

class DataTreeTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    calls().clear();
    g_strings = manager_;
    add_test_class({"TEST", "TREEREADER", "BASE.OBJECT", 16, {{sel::process_data, tree_reader, 1}}, {}});
  }
  // Readers are deleted here, before the base fixture is torn down; trees are not, so each test
  // has to end its own.
  void TearDown() override {
    for (Object* o : readers_) host_delete(o);
    PersistTest::TearDown();
  }
  // Zero for per_chunk sends init without a node count, which leaves the default of 20 nodes that
  // the dump shows.
  Object* tree(int32_t per_chunk = 0) {
    Object* o = nullptr;
    AttributeItem name = item_of(attr::name, ty::handle);
    name.v.ptr = yolstxt(manager_, "T", 1);
    EXPECT_EQ(host_new_inst("yol", "datatree", &o, nullptr), 0);
    if (o) {
      EXPECT_EQ(send(o, sel::set_attrs, name), 0);
      EXPECT_EQ(per_chunk ? send(o, sel::init, item_i32(attr::node_count, per_chunk)) : send(o, sel::init), 0);
    }
    return o;
  }
  static Status put(Object* t, int32_t value, int32_t level) {
    return send(t, sel::put, item_i32(attr::node_value, value), item_i32(attr::node_level, level));
  }
  static int32_t attribute(Object* o, int16_t id) {
    AttributeItem it = item_of(id, ty::i32);
    send(o, sel::get_attrs, it);
    return it.v.i32;
  }
  TreeTransferRecord* reader(Object* t) {
    Object* r = nullptr;
    EXPECT_EQ(host_new_inst("test", "treereader", &r, nullptr), 0);
    readers_.push_back(r);
    // The send fills this item in: it goes in as an empty pointer and comes back with the transfer
    // record, which term_transfer later needs to name this reader.
    AttributeItem record = item_of(attr::transfer, ty::pointer);
    EXPECT_EQ(send(t, sel::init_transfer, record, item_obj(attr::reader, r), item_i32(attr::callback, sel::process_data)), 0);
    return static_cast<TreeTransferRecord*>(record.v.ptr);
  }
  // Watches an object: cleared when it is deleted.
  struct Watch {
    ObjectRef ref{};
    explicit Watch(Object* o) { obj_ref_link(&ref, o); }
    // Unlinks on the way out, since the reference lives on the test's stack and a surviving object
    // must not stay linked to it.
    ~Watch() { obj_ref_unlink(&ref); }
    bool alive() const { return ref.object != nullptr; }
  };

  std::vector<Object*> readers_;
};

TEST_F(DataTreeTest, LevelsBuildTheShapeAndTheDumpShowsDepthWithDots) {
  Object* t = tree();
  // A level names the depth, and the node goes under the latest node one level up: 4 at level 3
  // lands below 3, and 5 at level 2 becomes the next sibling of 3.
  for (auto [value, level] : {std::pair{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 2}}) ASSERT_EQ(put(t, value, level), 0);
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(send(t, sel::dump), 0);
  // Capture ends before log goes out of scope, as the host writes into that local string.
  host_log_capture(nullptr);
  EXPECT_EQ(log,
            "Dump of YOL Tree Data Object (class yol.datatree):\n"
            " Name: T\n"
            " Label: \n"
            " Number of nodes: 5\n"
            " Level of most recently added node: 2\n"
            " Number of slots in levels array: 10\n"
            " Number of nodes in a chunk: 20\n"
            " Progress state: 2\n"
            " Contents:\n"
            ". 1\n"
            ".. 2\n"
            ".. 3\n"
            "... 4\n"
            ".. 5\n");
  // The reader joins after all the puts and still gets the whole tree, because delivery waits for
  // term.
  reader(t);
  EXPECT_EQ(send(t, sel::term, item_i32(attr::delete_on_term, 0)), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].shape, "1(2,3(4),5)");
  host_delete(t);
}

TEST_F(DataTreeTest, LevelsOutOfOrderAreRefusedAndNothingIsAdded) {
  struct Case {
    std::vector<int32_t> before;
    int32_t level;
  };
  // After the root, a level may be from 2 up to one more than the last: after levels 1 and 2,
  // level 3 would do but 4 leaves a gap.
  const Case cases[] = {
      {{}, 0},      // level 0
      {{}, 2},      // no root yet
      {{1}, 1},     // a second root
      {{1}, 3},     // a jump right after the root
      {{1, 2}, 4},  // a jump below a child
      {{1, 2}, -1},
  };
  for (const Case& c : cases) {
    Object* t = tree();
    for (int32_t level : c.before) ASSERT_EQ(put(t, 0, level), 0);
    EXPECT_EQ(put(t, 9, c.level), -26) << c.level;
    EXPECT_EQ(attribute(t, attr::node_count), size32(c.before.size())) << c.level;
    host_delete(t);
  }
}

TEST_F(DataTreeTest, ElevenLevelsGrowTheLevelsFromTenToTwenty) {
  Object* t = tree(3);  // and chunks of three nodes
  for (int32_t level = 1; level <= 10; ++level) ASSERT_EQ(put(t, level, level), 0);
  EXPECT_EQ(tree_of(t)->level_slots, 10);
  ASSERT_EQ(put(t, 11, 11), 0);
  EXPECT_EQ(tree_of(t)->level_slots, 20);
  // Climbs from level 11 back to 2 just after the growth, so the entries for the upper levels must
  // have survived it: 12 has to become the sibling of 2, not of 11.
  ASSERT_EQ(put(t, 12, 2), 0);
  reader(t);
  EXPECT_EQ(send(t, sel::term, item_i32(attr::delete_on_term, 0)), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].shape, "1(2(3(4(5(6(7(8(9(10(11))))))))),12)");
  host_delete(t);
}

TEST_F(DataTreeTest, MethodsOutOfOrderAnswerTheStateStatus) {
  Object* t = nullptr;
  // Made directly and not through tree(), which would already have sent init.
  ASSERT_EQ(host_new_inst("yol", "datatree", &t, nullptr), 0);
  EXPECT_EQ(put(t, 1, 1), st::make(0x8012200Eu));   // before init
  EXPECT_EQ(send(t, sel::term), st::make(0x8012200Eu));
  EXPECT_EQ(send(t, sel::init), 0);
  EXPECT_EQ(send(t, sel::init), st::make(0x8012200Eu));
  // Kept, so that there is still an object to refuse the put that follows.
  EXPECT_EQ(send(t, sel::term, item_i32(attr::delete_on_term, 0)), 0);
  EXPECT_EQ(put(t, 1, 1), st::make(0x8012200Eu));   // after term
  host_delete(t);
}

TEST_F(DataTreeTest, TermWithoutReadersDeletesTheTreeUnlessItIsKept) {
  Object* t = tree();
  Watch w(t);
  ASSERT_EQ(put(t, 1, 1), 0);
  // With no reader to wait for, term deletes the tree at once and t must not be used again; the
  // watch answers without touching it.
  EXPECT_EQ(send(t, sel::term), 0);
  EXPECT_FALSE(w.alive());
  Object* kept = tree();
  Watch k(kept);
  EXPECT_EQ(send(kept, sel::term, item_i32(attr::delete_on_term, 0)), 0);
  EXPECT_TRUE(k.alive());
  host_delete(kept);
}

TEST_F(DataTreeTest, TwoReadersGetTheTreeOnceAndTheSecondToLeaveEndsIt) {
  Object* t = tree();
  Watch w(t);
  TreeTransferRecord* first = reader(t);
  TreeTransferRecord* second = reader(t);
  ASSERT_EQ(put(t, 1, 1), 0);
  ASSERT_EQ(put(t, 2, 2), 0);
  // Both readers are called within term, but the tree stays until each has ended its transfer, as
  // they may still hold its nodes.
  EXPECT_EQ(send(t, sel::term), 0);
  ASSERT_EQ(calls().size(), 2u);
  for (const TreeCall& c : calls()) {
    EXPECT_EQ(c.shape, "1(2)");
    EXPECT_EQ(c.code, 1);
    EXPECT_EQ(c.reader_items, 0);
  }
  EXPECT_TRUE(w.alive());
  EXPECT_EQ(send(t, sel::term_transfer, item_ptr(attr::positional, first)), 0);
  EXPECT_TRUE(w.alive());
  EXPECT_EQ(send(t, sel::term_transfer, item_ptr(attr::positional, second)), 0);
  EXPECT_FALSE(w.alive());
}

TEST_F(DataTreeTest, GroupEndsDeliverTheirCodesAndLeaveTheStateAndReaders) {
  Object* t = tree();
  reader(t);
  ASSERT_EQ(put(t, 1, 1), 0);
  // A group end delivers without closing the tree: the codes are 2 and 3 for the two kinds, and
  // only the last term gives 1.
  EXPECT_EQ(send(t, sel::term, item_i32(attr::group_end, 1)), 0);
  EXPECT_EQ(send(t, sel::term, item_i32(attr::group_end_second, 1)), 0);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].code, 2);
  EXPECT_EQ(calls()[1].code, 3);
  EXPECT_EQ(attribute(t, attr::progress), 2);
  EXPECT_EQ(send(t, sel::term, item_i32(attr::delete_on_term, 0)), 0);
  EXPECT_EQ(calls().back().code, 1);
  EXPECT_EQ(send(t, sel::term_transfer, item_ptr(attr::positional, nullptr)), -25);
  host_delete(t);
}

// ---- The stored form ----

class StoredDataTree : public DataTreeTest {
 protected:
  // Writes the tree as the document destination does: the kind record, then
  // the tree's own records, with the directory's string table.
  IsHandle persist(Object* t) {
    IsHandle dir = 0;
    EXPECT_EQ(xysopen(store_, &dir, "_data_", 6, nullptr, is_kind::directory, is_access::update, nullptr), 0);
    StringTable* strings = table(dir, tblmode::write);
    IsHandle m = begin_member(dir, "_buffers_");
    EXPECT_EQ(xyswrit(m, "l", int64_t{4}), 0);
    // Both items carry the same positional id, so their order tells them apart: the stream first,
    // then the string table. The directory stays open and the caller must close it.
    EXPECT_EQ(send(t, sel::persist_data, item_stream(attr::positional, m), item_ptr(attr::positional, strings)), 0);
    EXPECT_EQ(xysclos(m, 1), 0);
    EXPECT_EQ(del_table(strings), 0);
    return dir;
  }
  // A new tree that replays the directory.
  Object* replayed(IsHandle dir, Status* status) {
    Object* t = nullptr;
    EXPECT_EQ(host_new_inst("yol", "datatree", &t, nullptr), 0);
    EXPECT_EQ(send(t, sel::set_attrs, item_stream(attr::item_store, dir), item_obj(attr::string_manager, manager_)), 0);
    // Attached before start_source, because the replay delivers the tree during that call. No init
    // is sent; the replay brings the tree to life itself.
    reader(t);
    *status = send(t, sel::start_source);
    return t;
  }
  StringHandle h(std::string_view s) { return yolstxt(manager_, s.data(), size32(s.size())); }
};

TEST_F(StoredDataTree, PersistedAndReplayedTheTreeComesBackWholeAndIsDeliveredOnce) {
  Object* t = tree();
  AttributeItem root = item_of(attr::node_value, ty::handle);
  root.v.ptr = h("heading");
  ASSERT_EQ(send(t, sel::put, root, item_i32(attr::node_level, 1)), 0);
  ASSERT_EQ(put(t, 2, 2), 0);
  ASSERT_EQ(send(t, sel::put, item_text(attr::node_value, "text"), item_i32(attr::node_level, 3)), 0);
  ASSERT_EQ(put(t, 4, 2), 0);
  IsHandle dir = persist(t);
  // The original goes before the replay, so the new tree cannot lean on its nodes. The levels 1,
  // 2, 3, 2 must come back along with a handle, an integer and a text value.
  host_delete(t);
  Status s = -1;
  Object* back = replayed(dir, &s);
  EXPECT_EQ(s, 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].shape, "heading(2(text),4)");
  EXPECT_EQ(calls()[0].code, 1);
  EXPECT_EQ(attribute(back, attr::node_count), 4);
  host_delete(back);
  xysclos(dir, 1);
}

TEST_F(StoredDataTree, AnEmptyTreeWritesOnlyItsCountOfNodes) {
  Object* t = tree();
  IsHandle dir = persist(t);
  // The 4 is the kind record that persist wrote itself; the tree adds only the zero count.
  EXPECT_EQ(member_bytes(dir, "_buffers_"), Bytes{}.i64(4).i32(0).b);
  host_delete(t);
  xysclos(dir, 1);
}

// A stored count is checked against the member before any chunk is made for
// it: the tree is left as it was.
TEST_F(StoredDataTree, AStoredCountBeyondTheMemberIsRefusedBeforeAnythingIsMade) {
  IsHandle dir = 0;
  ASSERT_EQ(xysopen(store_, &dir, "_data_", 6, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  // Twelve bytes follow the count in the member. The cases are a huge count, one only slightly too
  // large, and a negative one that must not pass as small.
  for (int64_t count : {int64_t{0x7FFFFFFF}, int64_t{3}, int64_t{-1}}) {
    put_member(dir, "_buffers_", Bytes{}.i64(4).i32(count).i16(232).i16(3).i32(7).i32(1).b);
    Status s = 0;
    Object* t = replayed(dir, &s);
    EXPECT_EQ(s, st::make(0x801221C2u)) << count;
    EXPECT_EQ(attribute(t, attr::progress), 0) << count;
    // Progress and chunk size are unchanged, which shows that the refusal came before the count
    // was used to set anything up.
    EXPECT_EQ(tree_of(t)->nodes_per_chunk, 20) << count;
    EXPECT_TRUE(calls().empty());
    host_delete(t);
  }
  xysclos(dir, 1);
}

TEST_F(StoredDataTree, AMissingMemberIsAStoredObjectFailure) {
  IsHandle dir = 0;
  ASSERT_EQ(xysopen(store_, &dir, "_data_", 6, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  Status s = 0;
  // The directory exists but holds no member. This gives the same status as a bad count, and the
  // tree can still be deleted normally.
  Object* t = replayed(dir, &s);
  EXPECT_EQ(s, st::make(0x801221C2u));
  host_delete(t);
  xysclos(dir, 1);
}

}  // namespace
