// The graph template's questions: its design size and the computed terms it
// hands the output manager.
#include <gtest/gtest.h>

#include "host/core/faults.h"
#include "host/parsing/expressions.h"
#include "host/core/pools.h"
#include "statgraph_fixture.h"

namespace {
using namespace testing_support::statgraph;

// Sends messages straight to the graph template and checks two of its answers: the size of the
// graph and the lists of computed terms. A size starts on the root element or on the template
// itself, and the first question moves it from the root to the template, so the tests ask twice
// and also make allocations fail in between. For the terms, a test fills the template's own lists,
// asks for them, and compares pointers to show that copies came back, which the caller must
// delete.
class GraphTemplate : public StatGraphTest {
 protected:
  // `dimensions`: (width, height).
  std::pair<int32_t, int32_t> dimensions(Object* g) {
    // The second and third items go in without the final ids; the method must write width and then
    // height into them. The id checks below therefore prove both the order and that the slots were
    // filled. A failed check does not stop the helper, so the values are still read and returned.
    AttributeItem items[3] = {item_of(attr::positional, 26), item_of(attr::positional, 0),
                              item_of(attr::positional, 0)};
    EXPECT_EQ(send(g, sel::dimensions, items), 0);
    EXPECT_EQ(items[1].id, attr::width);
    EXPECT_EQ(items[2].id, attr::height);
    return {items[1].v.i32, items[2].v.i32};
  }
};

TEST_F(GraphTemplate, DimensionsMoveFromTheRootToTheTemplateOnce) {
  Object* g = graph();
  Object* overlay = element("StgLayout", 3);
  set_item(overlay, item_i32(attr::width, 640));
  // The height is given as text and the width as a number, yet both must come back as integers:
  // "480" is answered as 480.
  set_text(overlay, attr::height, "480");
  ASSERT_EQ(stg_set_root(g, overlay), 0);
  EXPECT_EQ(dimensions(g), std::make_pair(640, 480));
  // The size is the template's now: the root writes none, and asking again gives the same.
  EXPECT_EQ(events(g), std::vector<std::string>{});  // the overlay has no children
  // An overlay without children produces no events at all, so a child is needed before the root's
  // start event can show whether a size is still on it.
  Object* probe = mark();
  add(overlay, probe);
  EXPECT_EQ(events(g), (std::vector<std::string>{"start StatLayoutOverlay", "complete StatMark",
                                                  "finish StatLayoutOverlay"}));
  EXPECT_EQ(dimensions(g), std::make_pair(640, 480));

  // A size on the template itself wins; without either, none.
  Object* sized = graph();
  // A lone width is enough to answer from, and the missing height reads as 0.
  set_item(sized, item_i32(attr::width, 100));
  EXPECT_EQ(dimensions(sized), std::make_pair(100, 0));
  EXPECT_EQ(dimensions(graph()), std::make_pair(0, 0));
}

// The move of the size may meet an allocation that fails, at any point: the
// call answers the failure, and the size is never lost (the next call moves
// it and answers it, and so does the one after).
TEST_F(GraphTemplate, AFailedMoveOfTheSizeKeepsIt) {
  struct Case {
    int32_t width, height;  // on the root; 0: not given
  };
  // The second case puts just a height on the root, so the move is also tried with one of the two
  // values absent.
  for (const Case& c : {Case{640, 480}, Case{0, 300}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    int64_t failures = 0;
    // Each round builds a new graph and fails its n-th allocation, so every allocation of the move
    // is hit once. If the move allocates twice, rounds 1 and 2 fail, round 3 runs through and ends
    // the loop, and failures is 2.
    for (int64_t n = 1;; ++n) {
      Object* g = graph();
      Object* overlay = element("StgLayout", 3);
      if (c.width) set_item(overlay, item_i32(attr::width, c.width));
      if (c.height) set_item(overlay, item_i32(attr::height, c.height));
      ASSERT_EQ(stg_set_root(g, overlay), 0);
      AttributeItem items[3] = {item_of(attr::positional, 26), item_of(attr::positional, 0),
                                item_of(attr::positional, 0)};
      // Armed after the graph is built, so that n counts the allocations of the dimensions call
      // alone. The reset must come before the repeated questions below, which have to run without
      // a fault.
      faults::fail_nth(faults::Site::pool_allocation, n);
      const Status s = send(g, sel::dimensions, items);
      const bool fired = faults::fired(faults::Site::pool_allocation);
      faults::reset();
      if (!fired) {
        EXPECT_EQ(s, 0);
        break;
      }
      ++failures;
      EXPECT_TRUE(failed(s)) << "allocation " << n;
      EXPECT_EQ(dimensions(g), std::make_pair(c.width, c.height)) << "allocation " << n;
      EXPECT_EQ(dimensions(g), std::make_pair(c.width, c.height)) << "allocation " << n;
    }
    // Guards the loop itself: if nothing were allocated, round 1 would succeed and the test would
    // pass without trying a failure.
    EXPECT_GT(failures, 0) << "the move allocates: the loop must have failed something";
  }
}

TEST_F(GraphTemplate, UnresolvedTermsAreCopiesTheCallerOwns) {
  Object* g = graph();
  StatGraphData* d = statgraph_data(g);
  // The same three items serve both calls. The second call shows which list answers which id:
  // graph_expressions gives the func_infos and dynamic_variables the expr_infos.
  AttributeItem asked[3] = {item_of(attr::unresolved_terms, 0), item_of(attr::graph_expressions, 0),
                            item_of(attr::dynamic_variables, 0)};
  ASSERT_EQ(send(g, sel::get_unresolved_terms, asked), 0);
  for (const AttributeItem& it : asked) {
    // An empty list is answered as a null object that still has the object type, so a caller has
    // to look at the pointer before using it.
    EXPECT_EQ(it.type, ty::object) << it.id;
    EXPECT_EQ(it.v.obj, nullptr) << "nothing to copy: " << it.id;
  }

  AttributeItem name = item_of(attr::positional, ty::handle);
  name.v.ptr = handle("HEIGHT");
  ASSERT_EQ(send(d->unresolved_terms, sel::add, name, item_i32(attr::positional, 5)), 0);
  // The arguments, the function and the expression are allocated from the graph's pool, and
  // nothing here frees them singly.
  auto* args = static_cast<TermArgument*>(pool_alloc(g->pool, sizeof(TermArgument)));
  args[0] = TermArgument{nullptr, termkind::column, {}, nullptr};
  args[0].value.text = handle("HEIGHT");
  auto* f = static_cast<FuncInfo*>(pool_alloc(g->pool, sizeof(FuncInfo)));
  *f = FuncInfo{15, handle("MEAN_HEIGHT_"), 0, 1, args, nullptr, nullptr};
  ASSERT_EQ(send(d->func_infos, sel::add, item_ptr(attr::positional, f)), 0);
  auto* e = static_cast<ExprInfo*>(pool_alloc(g->pool, sizeof(ExprInfo)));
  *e = ExprInfo{handle("_E"), 0, nullptr, nullptr};
  // 8 is the length of the text HEIGHT+1.
  ASSERT_EQ(xowrpars(g->pool, "HEIGHT+1", 8, &e->tree), 0);
  ASSERT_EQ(send(d->expr_infos, sel::add, item_ptr(attr::positional, e)), 0);

  ASSERT_EQ(send(g, sel::get_unresolved_terms, asked), 0);
  for (const AttributeItem& it : asked) ASSERT_NE(it.v.obj, nullptr) << it.id;
  EXPECT_EQ(count(asked[0].v.obj), 1);
  // The copied list is searched by name and answers the number stored with it, here the 5 added
  // above.
  AttributeItem kind = item_of(attr::value, 0);
  ASSERT_EQ(send(asked[0].v.obj, sel::get, name, kind), 0);
  EXPECT_EQ(kind.v.i32, 5);

  AttributeItem copy = item_of(attr::node_value, 0);
  // Positions count from 1, so 1 is the sole entry.
  ASSERT_EQ(send(asked[1].v.obj, sel::get, item_i32(attr::position, 1), copy), 0);
  auto* fc = static_cast<FuncInfo*>(copy.v.ptr);
  EXPECT_NE(fc, f);
  EXPECT_NE(fc->arguments, f->arguments) << "the arguments are copied too";
  // The function and its argument array are new memory, but the name inside is the same handle:
  // the copy does not duplicate handles.
  EXPECT_EQ(fc->arguments[0].value.text, args[0].value.text);
  EXPECT_EQ(fc->code, 15);

  AttributeItem expression = item_of(attr::node_value, 0);
  ASSERT_EQ(send(asked[2].v.obj, sel::get, item_i32(attr::position, 1), expression), 0);
  auto* ec = static_cast<ExprInfo*>(expression.v.ptr);
  EXPECT_NE(ec->tree, e->tree) << "the tree is copied";
  std::string source;
  // The source is rebuilt from the copied tree, not from the text parsed, which is why it comes
  // back with spaces around the plus sign.
  ASSERT_EQ(expr_source(ec->tree, &source), 0);
  EXPECT_EQ(source, "HEIGHT + 1");
  for (const AttributeItem& it : asked) EXPECT_EQ(host_delete(it.v.obj), 0);
  EXPECT_EQ(count(d->func_infos), 1) << "the template keeps its own";

  // An attribute the method does not know is answered with a status of its own.
  AttributeItem unknown = item_of(attr::name, 0);
  EXPECT_EQ(send(g, sel::get_unresolved_terms, unknown), st::make(0x80122252u));
}
}  // namespace
