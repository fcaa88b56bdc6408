// YOL.OBJECTSTORE through the class system, as a store browser uses it: nodes
// bound to stores made by the host's item store, their children in both sort
// orders, the session's index of open nodes, the dump and renaming a store.
#include "yol/stores/object_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/collections/collection_list.h"
#include "host/stores/libraries.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/services/results.h"
#include "host/stores/sqlite_db.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"

using namespace testing_support;

namespace {
// Makes stores with the host's item-store calls, closes them, then drives nodes over the same
// stores by messages and compares children, labels, paths, dumps and notices with what was
// written. The static helpers build the store side and make_node and store_node the object side,
// so what a node reports can be held against entries it did not make itself. Root nodes go into
// nodes_, which TearDown deletes before it counts the open handles. A test therefore has to close
// the stores it opens itself and leave child nodes to the tree of their parent.
class ObjectStore : public YolSession {
 protected:
  // The order matters: nodes may still hold handles, so they go before the count, and they are
  // deleted while the session they were made in still stands. Resetting the options keeps a DEBUG
  // setting from reaching the next test. The fixture's members, the temporary libraries among
  // them, are destroyed only after TearDown returns.
  void TearDown() override {
    for (Object* node : nodes_) host_delete(node);
    EXPECT_EQ(itemstore_open_handles(), 0) << "a test left handles open";
    host_options_reset();
    YolSession::TearDown();
  }

  // ---- stores, made with the host's item store ----
  static IsHandle open_store(std::string_view name) {
    IsHandle h = 0;
    // Update access makes the store when it is absent and keeps its entries when it is there, so
    // tests also use this to reopen one. EXPECT stands here because gtest's ASSERT macros need a
    // function that returns void.
    EXPECT_EQ(xysopen(0, &h, name.data(), size32(name.size()), nullptr, is_kind::store,
                      is_access::update, nullptr),
              0);
    return h;
  }
  // A directory under a handle, with an information block carrying a serial number.
  static IsHandle make_directory(IsHandle parent, std::string_view name, int64_t serial = 0,
                                 std::string_view label = {}) {
    // The block is zeroed first, so without a serial argument the entry carries serial number 0.
    // The record points at this local array and at the caller's label, which both live until the
    // open has returned.
    uint8_t info[kMinInfo] = {};
    be::store64(info + kInfoSerialAt, static_cast<uint64_t>(serial));
    OpenRecord r{};
    r.info = info;
    r.info_length = sizeof info;
    // A defaulted label gives a null pointer with length 0; the text is passed with its length, so
    // it needs no terminator.
    r.label = label.data();
    r.label_length = size32(label.size());
    IsHandle h = 0;
    EXPECT_EQ(xysopen(parent, &h, name.data(), size32(name.size()), nullptr, is_kind::directory,
                      is_access::update, &r),
              0);
    return h;
  }
  // Closes only the member; the parent handle stays with the caller, who may go on adding entries
  // under it. A failed ASSERT leaves this helper but not the test that called it.
  static void write_member(IsHandle parent, std::string_view name, std::string_view bytes) {
    IsHandle h = 0;
    ASSERT_EQ(xysopen(parent, &h, name.data(), size32(name.size()), nullptr, is_kind::member,
                      is_access::write_new, nullptr),
              0);
    ASSERT_EQ(itemstore_append(h, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(xysclos(h, 0), 0);
  }
  // A link is written like a member: opened write-new under its parent, with the target path as
  // its content, the length going ahead of the pointer.
  static void link(IsHandle parent, std::string_view name, std::string_view target) {
    IsHandle h = 0;
    ASSERT_EQ(xysopen(parent, &h, name.data(), size32(name.size()), nullptr, is_kind::link,
                      is_access::write_new, nullptr),
              0);
    ASSERT_EQ(xyswrit(h, "*S", size32(target.size()), target.data()), 0);
    ASSERT_EQ(xysclos(h, 0), 0);
  }
  // Changes a store's rows as they stand in its file (the store must be closed).
  static void change_rows(std::string_view store, const char* sql) {
    // The store argument is the bare file name in lower case, without its library: "dates" reaches
    // the file behind WORK.DATES. Only stores in WORK can be changed this way.
    std::string file = host_library_path("WORK") + "/" + std::string(store) + ".yis";
    sqlite_db::Db db;
    // Without SQLITE_OPEN_CREATE a misspelt store name fails here instead of leaving an empty
    // database that the SQL would then run against.
    ASSERT_EQ(sqlite_db::open(file, SQLITE_OPEN_READWRITE, &db), SQLITE_OK) << file;
    ASSERT_TRUE(sqlite_db::exec(db.get(), sql)) << sql;
  }

  // ---- nodes ----
  Object* make_node(std::vector<AttributeItem> items = {}) {
    // The result need not be a new object: given the keys of a registered node, the class can hand
    // that node out again. The node is not put into nodes_, so the caller decides whether the
    // test, a parent's tree or TearDown deletes it; listing one object twice would delete it
    // twice.
    Object* node = nullptr;
    EXPECT_EQ(host_new_inst("yol", "ObjectStore", &node, nullptr, size32(items.size()), items.data()),
              0);
    return node;
  }
  // A root node for the store LIBRARY.MEMBER; the test deletes it at the end.
  Object* store_node(std::string_view store) {
    Object* node = make_node();
    // The null parent makes this a root, and the full store name serves as its entry name, which
    // is why name_of gives "WORK.BAD" for a root and only "A" for a child.
    AttributeItem bind[4] = {item_obj(attr::positional, nullptr), item_text(attr::positional, store), item_text(attr::positional, store),
                             item_text(attr::store_location_in, store)};
    EXPECT_EQ(send(node, sel::bind, bind), 0);
    nodes_.push_back(node);
    return node;
  }
  // The child_count item works both ways: it goes in as -1 and comes back as the number of
  // children, so a count still at -1 means that nothing was filled in. In the sort argument 3 asks
  // for name order and 2 for date order.
  static Status make_children(Object* node, int32_t sort, int32_t* count) {
    AttributeItem items[2] = {item_i32(attr::child_count, -1), item_i32(attr::sort, sort)};
    Status s = send(node, sel::make_children, items);
    *count = items[0].v.i32;
    return s;
  }
  // Returns a copy of the text, so the name stays usable after the item and even the node are
  // gone.
  static std::string name_of(Object* node) {
    AttributeItem it = item_of(attr::name, ty::text);
    EXPECT_EQ(send(node, sel::get_attrs, it), 0);
    return std::string(it.text_view());
  }
  // Walks the sibling chain directly and sends nothing that would make children, so it shows the
  // tree as the last make_children or open_child left it. A null first_child gives an empty list.
  static std::vector<std::string> children(Object* node) {
    std::vector<std::string> names;
    for (Object* c = tree_data(node)->first_child; c; c = tree_data(c)->next) names.push_back(name_of(c));
    return names;
  }
  // The receiver is not the node looked for: it supplies the kind, and the message supplies the
  // id. Null is a valid answer and means that no such node is registered.
  static Object* resolve(Object* receiver, int64_t id) {
    AttributeItem items[2] = {item_obj_out(attr::object), item_i64(attr::lookup_id, id)};
    EXPECT_EQ(send(receiver, sel::resolve_index, items), 0);
    return items[0].v.obj;
  }
  static bool store_exists(std::string_view name) {
    IsHandle h = 0;
    // Read access is needed here, since opening for update, as open_store does, would create the
    // very store being asked about.
    if (failed(xysopen(0, &h, name.data(), size32(name.size()), nullptr, is_kind::store,
                       is_access::read, nullptr)))
      return false;
    xysclos(h, 0);
    return true;
  }

  // Holds the directories behind the library names; being a member, it outlives the nodes that
  // TearDown deletes.
  TempLibraries libraries_{"nodes"};
  std::vector<Object*> nodes_;
};

TEST_F(ObjectStore, ChildrenInNameOrderMergeNewEntriesWithoutDuplicates) {
  IsHandle store = open_store("WORK.NAMES");
  IsHandle root = make_directory(store, "\\");
  xysclos(make_directory(root, "B"), 0);
  xysclos(make_directory(root, "D"), 0);
  link(root, "L", "\\B");
  // Closing the store also ends the root handle opened under it: root is never closed on its own,
  // and TearDown still expects no open handles.
  xysclos(store, 0);

  Object* node = store_node("WORK.NAMES");
  int32_t count = 0;
  ASSERT_EQ(make_children(node, 3, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(children(node), (std::vector<std::string>{"B", "D", "L"}));  // the store's own order first

  store = open_store("WORK.NAMES");
  // The same call that made the root now opens the existing one, so B, D and L are still there
  // when three more links are added.
  root = make_directory(store, "\\");
  for (const char* name : {"E", "A", "C"}) link(root, name, "\\D");
  xysclos(store, 0);
  // Six, not nine: B, D and L are recognised as children already present and only E, A and C are
  // merged in. The new ones were written out of order, so the sorted list cannot come from the
  // order of writing.
  ASSERT_EQ(make_children(node, 3, &count), 0);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(children(node), (std::vector<std::string>{"A", "B", "C", "D", "E", "L"}));

  // Unchanged since: the children are not read again.
  Object* first = tree_data(node)->first_child;
  ASSERT_EQ(make_children(node, 3, &count), 0);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(tree_data(node)->first_child, first);

  // open_child by name and by position; close deletes children nobody holds.
  AttributeItem by_name[3] = {item_obj_out(attr::positional), item_text(attr::name, "c"), item_i32(attr::number, -1)};
  // Finds "C" from a lower-case "c", so the match by name ignores case; the child comes back in
  // the first item. Positions count from 1: number 4 in A, B, C, D, E, L is D.
  ASSERT_EQ(send(node, sel::open_child, by_name), 0);
  ASSERT_NE(by_name[0].v.obj, nullptr);
  EXPECT_EQ(name_of(by_name[0].v.obj), "C");
  AttributeItem by_position[2] = {item_obj_out(attr::positional), item_i32(attr::number, 4)};
  ASSERT_EQ(send(node, sel::open_child, by_position), 0);
  EXPECT_EQ(name_of(by_position[0].v.obj), "D");
  EXPECT_EQ(send(node, sel::close), node_st::invalid);  // nobody opened the root
}

TEST_F(ObjectStore, ChildrenInDateOrderThenBySerialNumber) {
  IsHandle store = open_store("WORK.DATES");
  IsHandle root = make_directory(store, "\\");
  const struct {
    const char* name;
    int64_t serial;
  } entries[] = {{"x1", 30}, {"x2", 10}, {"x3", 20}, {"x4", 0}};
  for (const auto& e : entries) xysclos(make_directory(root, e.name, e.serial), 0);
  xysclos(store, 0);
  // Dates taken from the clock could not be relied on to tie, so they are set by hand. x4 gets the
  // earliest date, 50, and leads although it was made last; the other three share 100, which
  // leaves their serial numbers 10, 20 and 30 to give x2, x3, x1.
  change_rows("dates", "UPDATE items SET modified = 100 WHERE name IN ('x1', 'x2', 'x3');"
                       "UPDATE items SET modified = 50 WHERE name = 'x4';");

  Object* node = store_node("WORK.DATES");
  int32_t count = 0;
  ASSERT_EQ(make_children(node, 2, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(children(node), (std::vector<std::string>{"x4", "x2", "x3", "x1"}));
  AttributeItem serial = item_i64(attr::serial, 0);
  ASSERT_EQ(send(tree_data(node)->first_child, sel::get_attrs, serial), 0);
  EXPECT_EQ(serial.v.i64, 0);
}

TEST_F(ObjectStore, AChildOpensThroughItsParentForItsPathLabelAndRemoval) {
  IsHandle store = open_store("WORK.TREE");
  IsHandle root = make_directory(store, "\\");
  IsHandle outer = make_directory(root, "Outer");
  xysclos(make_directory(outer, "Inner", 0, "old label"), 0);
  xysclos(store, 0);

  Object* node = store_node("WORK.TREE");
  AttributeItem first[2] = {item_obj_out(attr::positional), item_i32(attr::number, 1)};
  ASSERT_EQ(send(node, sel::open_child, first), 0);
  // One item array serves both levels. The receiver, Outer, is read from the first item before the
  // call, and the call then overwrites that item with Inner, while the position stays 1.
  ASSERT_EQ(send(first[0].v.obj, sel::open_child, first), 0);
  Object* inner = first[0].v.obj;
  ASSERT_NE(inner, nullptr);

  AttributeItem path[3] = {item_text(attr::positional, {}), item_text(attr::node_separator, "/"), item_i32(attr::node_kind, 0)};
  // The path starts below the store: the root adds no name of its own, just the leading separator.
  // The kind goes in as 0 and is filled in by the node.
  ASSERT_EQ(send(inner, sel::pathname, path), 0);
  EXPECT_EQ(path[0].text_view(), "/Outer/Inner");
  EXPECT_EQ(path[2].v.i32, is_kind::directory);

  AttributeItem label = item_of(attr::label, ty::text);
  ASSERT_EQ(send(inner, sel::get_attrs, label), 0);
  EXPECT_EQ(label.text_view(), "old label");
  AttributeItem new_label = item_text(attr::label, "new label");
  ASSERT_EQ(send(inner, sel::persist, new_label), 0);
  AttributeItem stored = item_of(attr::label, ty::text);
  // Asked through a fresh item with no text in it, so "new label" can only have come from the
  // node.
  ASSERT_EQ(send(inner, sel::restore, stored), 0);
  EXPECT_EQ(stored.text_view(), "new label");

  AttributeItem remove = item_flag(attr::remove, 1);
  ASSERT_EQ(send(inner, sel::delete_, remove), 0);
  EXPECT_EQ(remove.p.flag, 0);  // the node stays; its entry is gone
  std::vector<ResultsNotice> notices = host_results_take();
  // Has to be an ASSERT, because the next lines index the first notice.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].record.size(), 5u + 73u);
  // The end of the range is exclusive, so bytes 68 to 73 are compared: five letters and the
  // closing zero. The explicit length 6 keeps that zero, at which a plain string literal would
  // stop.
  EXPECT_EQ(std::string(notices[0].record.begin() + 68, notices[0].record.begin() + 74), std::string("Inner\0", 6));
  EXPECT_EQ(name_of(inner), "Inner");
  // The name is still held by the node itself, but a path needs the entry in the store, and that
  // has been removed.
  EXPECT_TRUE(failed(send(inner, sel::pathname, path)));
}

// A store node opened for writing opens its store for update: write-new
// access on the store itself would replace it and lose every entry.
TEST_F(ObjectStore, OpeningAStoreNodeForWritingKeepsItsEntries) {
  IsHandle store = open_store("WORK.KEEP");
  IsHandle root = make_directory(store, "\\");
  xysclos(make_directory(root, "One"), 0);
  xysclos(make_directory(root, "Two"), 0);
  xysclos(store, 0);

  Object* node = store_node("WORK.KEEP");
  AttributeItem open[2] = {item_i32(attr::node_access, is_access::write_new), item_of(attr::handle, ty::i64)};
  EXPECT_EQ(send(node, sel::open_tok, open), 0);
  EXPECT_NE(handle_of_item(open[1]), 0u);
  // Gives back the handle that open_tok returned, so that the count in TearDown comes out at zero.
  EXPECT_EQ(send(node, sel::close_tok), 0);
  int32_t count = 0;
  ASSERT_EQ(make_children(node, 3, &count), 0);
  // Had the open replaced the store, the root would list no children here instead of the two made
  // above.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(children(node), (std::vector<std::string>{"One", "Two"}));
}

// A node whose entry name is empty reaches nothing: through its parent an
// empty name would stand for the parent's own directory.
TEST_F(ObjectStore, ANodeWithAnEmptyNameIsRefused) {
  IsHandle store = open_store("WORK.EMPTY");
  IsHandle root = make_directory(store, "\\");
  IsHandle outer = make_directory(root, "Outer", 0, "outer label");
  xysclos(make_directory(outer, "Inner"), 0);
  xysclos(store, 0);

  Object* node = store_node("WORK.EMPTY");
  AttributeItem first[2] = {item_obj_out(attr::positional), item_i32(attr::number, 1)};
  ASSERT_EQ(send(node, sel::open_child, first), 0);
  Object* parent = first[0].v.obj;
  ASSERT_NE(parent, nullptr);
  Object* empty = make_node();  // goes with its parent's tree
  AttributeItem bind[3] = {item_obj(attr::positional, parent), item_text(attr::positional, ""), item_text(attr::positional, "")};
  ASSERT_EQ(send(empty, sel::bind, std::span(bind, 3)), 0);
  AttributeItem attach[1] = {item_obj(attr::positional, empty)};
  // Once attached, the nameless node belongs to the parent's tree and is deleted with it, so it
  // must not go into nodes_ as well.
  ASSERT_EQ(send(parent, sel::attach, attach), 0);

  AttributeItem label = item_text(attr::label, "changed");
  EXPECT_TRUE(failed(send(empty, sel::persist, label)));
  AttributeItem open[2] = {item_i32(attr::node_access, is_access::update), item_of(attr::handle, ty::i64)};
  EXPECT_TRUE(failed(send(empty, sel::open_tok, open)));
  AttributeItem remove = item_flag(attr::remove, 1);
  EXPECT_EQ(send(empty, sel::delete_, remove), node_st::invalid);

  // The parent's entry is as it was: its label and its child.
  AttributeItem stored = item_of(attr::label, ty::text);
  ASSERT_EQ(send(parent, sel::restore, stored), 0);
  EXPECT_EQ(stored.text_view(), "outer label");
  store = open_store("WORK.EMPTY");
  IsHandle inner = 0;
  // The length 12 counts the path after escapes: two backslashes and ten letters. Reaching Inner
  // from the store shows that the refused delete took away neither Outer nor what lies under it.
  EXPECT_EQ(xysopen(store, &inner, "\\Outer\\Inner", 12, nullptr, is_kind::directory, is_access::read, nullptr), 0);
  if (inner) xysclos(inner, 0);
  xysclos(store, 0);
}

TEST_F(ObjectStore, TheIndexHandsOutAnOpenNodeAgainAndForgetsItOnceItIsGone) {
  with_doubles();
  ASSERT_NE(yoltini(session_->context), nullptr);
  // Kind 3 and directory id 261 are the keys under which the node can be found again. It stays out
  // of nodes_ because the test deletes it itself further down.
  Object* node = make_node({item_i64(attr::kind_item, 3), item_i64(attr::directory_id, 261)});
  AttributeItem bind[3] = {item_obj(attr::positional, nullptr), item_text(attr::positional, "N"), item_text(attr::positional, "WORK.N")};
  ASSERT_EQ(send(node, sel::bind, std::span(bind, 3)), 0);
  AttributeItem attach[1] = {item_obj(attr::positional, node)};
  Object* parent = make_node();
  nodes_.push_back(parent);
  ASSERT_EQ(send(parent, sel::attach, attach), 0);  // registered once, not twice

  // new with the keys of a registered node hands that node out (flags: any).
  EXPECT_EQ(make_node({item_i64(attr::kind_item, 3), item_i64(attr::directory_id, 261),
                       item_i32(attr::flags_wanted, 0)}),
            node);
  // Carries the same kind but no directory id, so each lookup through it is decided by the id in
  // the message.
  Object* finder = make_node({item_i64(attr::kind_item, 3)});
  nodes_.push_back(finder);
  EXPECT_EQ(resolve(finder, 261), node);
  // 261 is 256 + 5, so an index that kept only the low byte of an id would take 5 for the
  // registered node.
  EXPECT_EQ(resolve(finder, 5), nullptr);    // 5 and 261 lie apart
  EXPECT_EQ(resolve(finder, 300), nullptr);  // 300 shares 261's block of ids, not its slot

  // Deletion has to undo both ties: the index must stop answering for 261, and the parent must
  // drop the child, or deleting the parent in TearDown would reach a node that no longer exists.
  ASSERT_EQ(host_delete(node), 0);
  EXPECT_EQ(resolve(finder, 261), nullptr);
  EXPECT_EQ(tree_data(parent)->child_count, 0);
}

TEST_F(ObjectStore, DumpListsTheStoreWithTheBytesOfItsMembersAtLevelTwo) {
  IsHandle store = open_store("WORK.SMALL");
  IsHandle root = make_directory(store, "\\");
  IsHandle dir = make_directory(root, "D", 0, "Docs");
  // Twenty letters, so the hex listing needs one full row of 16 bytes and a second row with the
  // remaining 4.
  write_member(dir, "m", "ABCDEFGHIJKLMNOPQRST");
  IsHandle type = 0;
  ASSERT_EQ(xysopen(dir, &type, "_type_", 6, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
  // Each text is preceded by its length, 3 for "yol" and 5 for "table". The dump shows the two
  // joined as _type_=yol.table and prints no bytes for this member.
  ASSERT_EQ(xyswrit(type, "s*cs*c", 143, 3, "yol", 138, 5, "table"), 0);
  xysclos(type, 0);
  xysclos(dir, 0);
  link(root, "L", "\\D");
  xysclos(store, 0);

  Object* node = store_node("WORK.SMALL");
  AttributeItem items[3] = {item_ptr(attr::positional, nullptr), item_obj_out(attr::positional), item_obj(attr::list_target, xobinit(nullptr))};
  // Succeeds even though it produces nothing: without the option the list item simply stays null,
  // so a caller has to check the object as well as the status.
  ASSERT_EQ(send(node, sel::dump, std::span(items, 3)), 0);
  EXPECT_EQ(items[1].v.obj, nullptr);  // no "IST": no listing

  ASSERT_EQ(host_option_set("DEBUG", "IST=2"), 0);
  ASSERT_EQ(send(node, sel::dump, std::span(items, 3)), 0);
  Object* list = items[1].v.obj;
  ASSERT_NE(list, nullptr);
  std::vector<std::string> lines;
  ASSERT_EQ(collection_list_lines(list, &lines), 0);
  // The list belongs to the test once dump has returned it; its lines were copied into strings
  // first, so it can go before they are compared.
  host_delete(list);
  // Dates and sizes come from host formats: compared by their place only.
  for (auto& l : lines) l = std::regex_replace(std::regex_replace(l, std::regex("CD\\([^)]*\\)"), "CD(*)"),
                                               std::regex("S=[^ ]* "), "S=* ");
  // The counts follow from the entries made above: C=2 on the store is D and L, and C=2 on D is m
  // and _type_. Only D was given a label, so only D has a LABEL line.
  const std::vector<std::string> expected = {
      "STORE: WORK.SMALL C=2 CD(*)",
      "  DIR: D (1) C=2 U=2 CD(*)",
      "  LABEL: Docs",
      "    ITEM: m (1) S=* U=3 CD(*)",
      "    41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  | ABCDEFGHIJKLMNOP |",
      "    51 52 53 54" + std::string(24, ' ') + "  | QRST |",  // 12 blank fragments
      "    ITEM: _type_=yol.table (1) U=3",
      "  LINK: L (1) TO: \\D CD(*)"};
  EXPECT_EQ(lines, expected);
}

TEST_F(ObjectStore, RenameAcrossLibrariesKeepsTheOldStoreWhenTheCopyFails) {
  ASSERT_EQ(host_library_assign("OTHER", (libraries_.root() / "other").string(), false), 0);
  for (const char* name : {"WORK.GOOD", "WORK.BAD"}) {
    IsHandle store = open_store(name);
    IsHandle root = make_directory(store, "\\");
    xysclos(make_directory(root, "A", 0, "kept"), 0);
    xysclos(store, 0);
  }
  // Puts 2000 zero bytes in place of the label "kept". The store can still be bound to a node, but
  // copying it to another library fails on this row.
  change_rows("bad", "UPDATE items SET label = zeroblob(2000) WHERE name = 'A';");
  std::string log;
  host_log_capture(&log);

  Object* good = store_node("WORK.GOOD");
  AttributeItem to_other = item_text(attr::positional, "other.moved");
  ASSERT_EQ(send(good, sel::rename, to_other), 0);
  EXPECT_FALSE(store_exists("WORK.GOOD"));
  EXPECT_TRUE(store_exists("OTHER.MOVED"));
  EXPECT_EQ(name_of(good), "other.moved");
  AttributeItem same_library = item_text(attr::positional, "again");
  // A new name without a library stays in the library the node is in now, so "again" becomes
  // OTHER.AGAIN and not WORK.AGAIN.
  ASSERT_EQ(send(good, sel::rename, same_library), 0);
  std::string renamed = name_of(good);
  // The case of the name is left open, so it is compared in capitals. The cast to unsigned char is
  // needed because toupper is undefined for negative values other than EOF.
  for (char& c : renamed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(renamed, "OTHER.AGAIN");  // the library, a point and the new name
  EXPECT_TRUE(store_exists("OTHER.AGAIN"));

  Object* bad = store_node("WORK.BAD");
  AttributeItem to_bad = item_text(attr::positional, "OTHER.BAD");
  // A failed copy must leave everything as it was: the old store in place, no half-written
  // OTHER.BAD, and the node still under its old name.
  EXPECT_EQ(send(bad, sel::rename, to_bad), st::stream_unreadable);
  EXPECT_TRUE(store_exists("WORK.BAD"));
  EXPECT_FALSE(store_exists("OTHER.BAD"));
  EXPECT_EQ(name_of(bad), "WORK.BAD");

  // Names that are no single level never reach the store.
  int32_t count = 0;
  ASSERT_EQ(make_children(good, 3, &count), 0);
  // The single child is A, which has come through the copy to OTHER and the rename within it.
  ASSERT_EQ(count, 1);
  Object* child = tree_data(good)->first_child;
  AttributeItem escape = item_text(attr::positional, "..\\A");
  EXPECT_EQ(send(child, sel::rename, escape), node_st::invalid);
  host_log_capture(nullptr);
}
}  // namespace
