// The host's tree, list and set collections, called through the class system.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/collections/collection_list.h"
#include "host/collections/collection_set.h"
#include "host/collections/collection_tree.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/ids_graphs.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"

namespace {
// Gives each test its own session and sends every operation through method dispatch, as a host
// caller would. The helpers wrap the item layouts that attach and add expect.
class Collections : public ::testing::Test {
 protected:
  void SetUp() override { session_ = host_session_begin("T"); }
  void TearDown() override {
    host_session_end(session_);
    host_classes_reset();
  }
  static Object* make(const char* cls) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("collection", cls, &o, nullptr), 0) << cls;
    return o;
  }
  // Both items carry the same id, so their order and type tell the child from the position.
  // Positions count from 1.
  static Status attach(Object* parent, Object* child, int32_t position) {
    AttributeItem items[2] = {item_obj(attr::positional, child), item_i32(attr::positional, position)};
    return send(parent, sel::attach, items);
  }
  // The children in list order, by the names the test gave them.
  std::string order(Object* parent) {
    std::string out;
    // at() throws for a node without a name, so a test must fill names_ before it calls this.
    for (Object* c = tree_data(parent)->first_child; c; c = tree_data(c)->next) out += names_.at(c);
    // Names are one letter long, so the length of the string is the number of nodes walked, and it
    // must agree with the stored count.
    EXPECT_EQ(size32(out.size()), tree_data(parent)->child_count);
    return out;
  }
  // Takes the items by value: anything the method writes into them is lost, and only the status
  // reaches the test.
  static Status add(Object* o, std::vector<AttributeItem> items) {
    return wobmth(o, nullptr, sel::add, size32(items.size()), items.data());
  }

  Session* session_ = nullptr;
  std::map<Object*, std::string> names_;
};

TEST_F(Collections, TreeAttachesAtPositionsAndHandsChildrenOut) {
  Pool* pool = host_current_context()->pool;
  // Taken before the first node is made, so the check at the end covers every node and the child
  // array.
  const int64_t baseline = pool->live_bytes;
  Object* root = make("tree");
  Object* a = make("tree");
  Object* b = make("tree");
  Object* c = make("tree");
  names_ = {{a, "a"}, {b, "b"}, {c, "c"}};
  ASSERT_EQ(attach(root, a, -1), 0);
  ASSERT_EQ(attach(root, b, 1), 0);   // before a
  ASSERT_EQ(attach(root, c, 99), 0);  // past the end: last
  EXPECT_EQ(order(root), "bac");
  // Root is already the parent of a, so this would close a cycle that a walk or a recursive delete
  // could not leave.
  EXPECT_EQ(attach(a, root, -1), st::bad_item);  // a node cannot hang below its own child

  // The first item receives the child and the second asks for position 2, which in "bac" is a.
  AttributeItem at[2] = {item_obj_out(attr::positional), item_i32(attr::positional, 2)};
  ASSERT_EQ(send(root, sel::child_at, at), 0);
  EXPECT_EQ(at[0].v.obj, a);
  // One past the three children: the call still answers 0 and overwrites the a left from the
  // previous call with null, so callers must test the object, not the status.
  at[1].v.i32 = 4;
  ASSERT_EQ(send(root, sel::child_at, at), 0);
  EXPECT_EQ(at[0].v.obj, nullptr);

  AttributeItem all = item_of(attr::positional, kTreeChildArrayType);
  ASSERT_EQ(send(root, sel::children, all), 0);
  ASSERT_EQ(all.v.counted.len, 3);
  auto** array = static_cast<Object**>(all.p.ptr);
  EXPECT_EQ(array[0], b);
  EXPECT_EQ(array[2], c);
  // The array is the caller's to free, into the pool of the node that was asked.
  pool_free(root->pool, array);

  AttributeItem former = item_obj_out(attr::positional);
  ASSERT_EQ(send(a, sel::detach, former), 0);
  EXPECT_EQ(former.v.obj, root);
  EXPECT_EQ(order(root), "bc");
  EXPECT_TRUE(status_is(send(a, sel::detach), tree_st::not_attached));

  // Deleting a child takes it out of the list; deleting the root deletes the rest.
  ASSERT_EQ(host_delete(b), 0);
  EXPECT_EQ(order(root), "c");
  // Puts a two levels below root, so deleting root must reach grandchildren for the byte count to
  // return to the baseline.
  ASSERT_EQ(attach(c, a, -1), 0);
  ASSERT_EQ(host_delete(root), 0);
  EXPECT_EQ(pool->live_bytes, baseline);
}

TEST_F(Collections, ListRendersLinesFragmentsAndNesting) {
  Object* list = make("list");
  ASSERT_EQ(add(list, {item_text(attr::positional, "STORE: S"), item_i32(attr::positional, listctl::line)}), 0);
  // An open level indents the lines that follow by two spaces. The fragments 41 and 42 then wait,
  // joined by spaces, until the next line item completes them as "  41 42 | AB |".
  ASSERT_EQ(add(list, {item_i32(attr::positional, listctl::open_level)}), 0);
  ASSERT_EQ(add(list, {item_text(attr::positional, "41"), item_i32(attr::positional, listctl::fragment)}), 0);
  ASSERT_EQ(add(list, {item_text(attr::positional, "42"), item_i32(attr::positional, listctl::fragment)}), 0);
  ASSERT_EQ(add(list, {item_text(attr::positional, "| AB |"), item_i32(attr::positional, listctl::line)}), 0);
  ASSERT_EQ(add(list, {item_i32(attr::positional, listctl::close_level)}), 0);
  ASSERT_EQ(add(list, {item_i32(attr::positional, listctl::close_level)}), 0);  // never below the first level
  // Without a control item the text is a line of its own. It comes out unindented, which shows
  // that the surplus close above did not push the level below the first.
  ASSERT_EQ(add(list, {item_text(attr::positional, "END")}), 0);
  EXPECT_EQ(add(list, {item_text(attr::positional, "x"), item_i32(attr::positional, -7)}), st::bad_item);
  std::vector<std::string> lines;
  ASSERT_EQ(collection_list_lines(list, &lines), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"STORE: S", "  41 42 | AB |", "END"}));
  EXPECT_EQ(collection_list_lines(make("tree"), &lines), st::bad_item);
  host_delete(list);
}

TEST_F(Collections, SetKeepsDistinctElementsAndItsIteratorWalksThem) {
  Object* set = make("set");
  for (const char* name : {"Beta", "Alpha", "Beta", "alpha"}) ASSERT_EQ(add(set, {item_text(attr::positional, name)}), 0);
  // With this, six adds leave four elements: the second Beta and the second 7 are dropped, while
  // Alpha and alpha differ by case.
  ASSERT_EQ(add(set, {item_i32(attr::positional, 7)}), 0);
  ASSERT_EQ(add(set, {item_i64(attr::positional, 7)}), 0);  // the same integer
  AttributeItem count = item_i32(attr::element_count, 0);
  ASSERT_EQ(send(set, sel::get_attrs, count), 0);
  EXPECT_EQ(count.v.i32, 4);

  AttributeItem iter = item_obj_out(attr::positional);
  ASSERT_EQ(send(set, sel::new_iter, iter), 0);
  Object* it = iter.v.obj;
  std::vector<std::string> seen;
  for (;;) {
    // One call reads both the end flag and the current element. The flag is looked at first,
    // because at the end there is no element to use.
    AttributeItem state[2] = {item_i32(attr::at_end, 0), item_of(attr::current, ty::text)};
    ASSERT_EQ(send(it, sel::get_attrs, state), 0);
    if (state[0].v.i32) break;
    // The answer carries the element's own type, not the text type asked for, so the integer 7 is
    // recognised by its type and read as a number.
    seen.push_back(state[1].type == ty::text ? std::string(state[1].text_view()) : std::to_string(state[1].v.i32));
    Status s = send(it, sel::next);
    // The step off the last element already answers iter_end, so that status is valid inside the
    // loop; at_end ends the walk on the next pass.
    ASSERT_TRUE(s == 0 || s == st::iter_end);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Beta", "Alpha", "alpha", "7"}));
  EXPECT_EQ(send(it, sel::next), st::iter_end);

  // Attached again it starts over; once its set is gone it stays at its end.
  AttributeItem again = item_obj(attr::positional, set);
  ASSERT_EQ(send(it, sel::attach, again), 0);
  AttributeItem first = item_of(attr::current_value, ty::text);
  ASSERT_EQ(send(it, sel::get_attrs, first), 0);
  EXPECT_EQ(first.text_view(), "Beta");
  // Deletes the set before its iterator on purpose: the iterator must not reach into the freed set
  // afterwards.
  host_delete(set);
  AttributeItem end = item_i32(attr::at_end, 0);
  ASSERT_EQ(send(it, sel::get_attrs, end), 0);
  EXPECT_EQ(end.v.i32, 1);
  host_delete(it);
}
}  // namespace

namespace {
// The routine apply calls for each element: items[0] is the value, and the two copy arguments
// follow in the order apply was given them, here the pool and then the receiving list. A value of
// 10 adds 20 to that list.
Status copy_doubled(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3 || items[1].id != attr::copy_argument || items[2].type != ty::object) return st::bad_item;
  // Tests the value 3, not the position, so the list 10, 20, 30 is copied whole and only the list
  // holding a 3 fails.
  if (items[0].v.i64 == 3) return st::out_of_memory;  // the third element cannot be copied
  return send(items[2].v.obj, sel::add, item_i64(attr::positional, items[0].v.i64 * 2));
}

// Asks for the count and then for each position from 1 up to it. The values are read as 64-bit
// integers, so it suits only lists filled with those.
std::vector<int64_t> values(Object* list) {
  AttributeItem n = item_of(attr::element_count, ty::i32);
  EXPECT_EQ(send(list, sel::get_attrs, n), 0);
  std::vector<int64_t> out;
  for (int32_t i = 1; i <= n.v.i32; ++i) {
    AttributeItem v = item_of(attr::node_value, 0);
    EXPECT_EQ(send(list, sel::get, item_i32(attr::position, i), v), 0);
    out.push_back(v.v.i64);
  }
  return out;
}
}  // namespace

TEST_F(Collections, ListKeepsValuesInOrderByPositionFromOne) {
  Object* list = make("list");
  Object* copy = make("list");
  for (int64_t v : {10, 20, 30}) ASSERT_EQ(add(list, {item_i64(attr::positional, v)}), 0);
  EXPECT_EQ(values(list), (std::vector<int64_t>{10, 20, 30}));
  AttributeItem out = item_of(attr::node_value, 0);
  // The positions just outside 1 to 3, on either side.
  for (int32_t position : {0, 4}) {
    EXPECT_EQ(send(list, sel::get, item_i32(attr::position, position), out), st::assoc_absent) << position;
  }

  // Copied whole, copied through a routine, walked by an iterator, removed.
  ASSERT_EQ(send(list, sel::copy_into, item_obj(attr::positional, copy)), 0);
  EXPECT_EQ(values(copy), (std::vector<int64_t>{10, 20, 30}));
  Object* doubled = make("list");
  Callable routine{copy_doubled, nullptr, 0};
  Pool* pool = host_current_context()->pool;
  ASSERT_EQ(send(list, sel::apply, item_ptr(attr::copy_callback, &routine), item_ptr(attr::copy_argument, pool),
                 item_obj(attr::copy_argument, doubled)),
            0);
  EXPECT_EQ(values(doubled), (std::vector<int64_t>{20, 40, 60}));
  AttributeItem iter = item_obj_out(attr::positional);
  ASSERT_EQ(send(list, sel::new_iter, iter), 0);
  std::vector<int64_t> walked;
  // Runs once per element and leaves the status of next unchecked, since the step past the last
  // element need not answer 0.
  for (int i = 0; i < 3; ++i) {
    AttributeItem v = item_of(attr::current, 0);
    ASSERT_EQ(send(iter.v.obj, sel::get_attrs, v), 0);
    walked.push_back(v.v.i64);
    send(iter.v.obj, sel::next);
  }
  EXPECT_EQ(walked, (std::vector<int64_t>{10, 20, 30}));
  // After the walk has passed the end, reset must bring the iterator back to the first element.
  ASSERT_EQ(send(iter.v.obj, sel::reset), 0);
  AttributeItem again = item_of(attr::current, 0);
  ASSERT_EQ(send(iter.v.obj, sel::get_attrs, again), 0);
  EXPECT_EQ(again.v.i64, 10);
  // The id decides how remove searches: position 2 takes out 20, then the positional items name
  // values, so 30 goes and 99 is not found. Only 10 remains.
  ASSERT_EQ(send(list, sel::remove, item_i32(attr::position, 2)), 0);
  ASSERT_EQ(send(list, sel::remove, item_i64(attr::positional, 30)), 0);
  EXPECT_EQ(send(list, sel::remove, item_i64(attr::positional, 99)), st::assoc_absent);
  EXPECT_EQ(values(list), (std::vector<int64_t>{10}));

  // A routine that fails ends the copy with its failure.
  Object* failing = make("list");
  ASSERT_EQ(add(failing, {item_i64(attr::positional, 3)}), 0);
  // The routine's own status comes back unchanged from apply, so a caller can tell why the copy
  // stopped.
  EXPECT_EQ(send(failing, sel::apply, item_ptr(attr::copy_callback, &routine), item_ptr(attr::copy_argument, pool),
                 item_obj(attr::copy_argument, doubled)),
            st::out_of_memory);
  for (Object* o : {iter.v.obj, list, copy, doubled, failing}) host_delete(o);
}

TEST_F(Collections, StackPopsLastInFirstOutAndNullWhenEmpty) {
  Object* stack = make("stack");
  Object* a = make("list");
  ASSERT_EQ(send(stack, sel::push, item_obj(attr::positional, a)), 0);
  ASSERT_EQ(send(stack, sel::push, item_i32(attr::positional, 7)), 0);
  AttributeItem n = item_of(attr::element_count, ty::i32);
  ASSERT_EQ(send(stack, sel::get_attrs, n), 0);
  EXPECT_EQ(n.v.i32, 2);
  // Reused for all three pops. Each one rewrites the type along with the value: an integer, then
  // the object, then a null object.
  AttributeItem top = item_obj_out(attr::positional);
  ASSERT_EQ(send(stack, sel::pop, top), 0);
  EXPECT_EQ(top.type, ty::i32);
  EXPECT_EQ(top.v.i32, 7);
  ASSERT_EQ(send(stack, sel::pop, top), 0);
  EXPECT_EQ(top.v.obj, a);
  // Popping an empty stack is not an error; a null object with status 0 is the only sign of it.
  ASSERT_EQ(send(stack, sel::pop, top), 0);
  EXPECT_EQ(top.type, ty::object);
  EXPECT_EQ(top.v.obj, nullptr);
  // The stack held only a reference: once popped, the object is still alive and is the test's to
  // delete.
  host_delete(a);
  host_delete(stack);
}

TEST_F(Collections, ArrayReplacesOnlyAPresentKey) {
  Object* array = make("associativearray");
  // Two items with the same id again: the first is the key, the second the value.
  ASSERT_EQ(add(array, {item_text(attr::positional, "k"), item_i32(attr::positional, 1)}), 0);
  EXPECT_EQ(send(array, sel::replace, item_text(attr::positional, "k"), item_i32(attr::positional, 2)), 0);
  EXPECT_EQ(send(array, sel::replace, item_text(attr::positional, "absent"), item_i32(attr::positional, 3)),
            st::assoc_absent);
  AttributeItem v = item_of(attr::value, 0);
  ASSERT_EQ(send(array, sel::get, item_text(attr::positional, "k"), v), 0);
  EXPECT_EQ(v.v.i32, 2);
  EXPECT_EQ(send(array, sel::get, item_text(attr::positional, "absent"), v), st::assoc_absent);
  AttributeItem n = item_of(attr::element_count, ty::i32);
  ASSERT_EQ(send(array, sel::get_attrs, n), 0);
  // Still one element: the refused replace did not add its key, and the accepted one did not make
  // a second entry for "k".
  EXPECT_EQ(n.v.i32, 1);
  host_delete(array);
}
