// What graph elements write into a graph description: the common attributes,
// layouts with and without a kind or children, and the list a conditional
// block chooses.
#include <gtest/gtest.h>

#include "host/core/pools.h"
#include "statgraph_fixture.h"

namespace {
using namespace testing_support::statgraph;

// Each test makes elements, sets attributes and children on them, hangs the topmost one under a
// graph through graph_of, and compares the events the graph writes, in order, with literal
// strings. A mark with a halign text serves as a recognisable child, so the events show which
// children were reached. Arrays from new_array are collected and deleted at tear-down, so a test
// does not delete them itself.
class ElementScript : public StatGraphTest {
 protected:
  // A graph whose root is the element.
  Object* graph_of(Object* root) {
    Object* g = graph();
    // EXPECT rather than ASSERT, because a fatal assertion returns no value and would not compile
    // in a helper that returns one.
    EXPECT_EQ(stg_set_root(g, root), 0);
    return g;
  }
  Object* named_mark(std::string_view name) {
    Object* m = mark();
    set_text(m, attr::halign, name);
    return m;
  }
  Object* new_array() {
    Object* a = nullptr;
    EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &a, nullptr), 0);
    arrays_.push_back(a);
    return a;
  }
  void TearDown() override {
    for (Object* a : arrays_) host_delete(a);
    StatGraphTest::TearDown();
  }
  std::vector<Object*> arrays_;
};

TEST_F(ElementScript, CommonAttributesWriteWhatIsSetAndNothingElse) {
  Object* m = mark();
  set_item(m, item_i32(attr::width, 0));  // a size of 0 is no size
  set_item(m, item_i32(attr::height, 0));
  flag(m, attr::xgrid, false);            // set, so written
  flag(m, attr::ygrid, true);
  set_text(m, attr::label_font_size, "7pt");
  Object* overlay = element("StgLayout", 3);
  add(overlay, m);
  add(overlay, mark());  // nothing set: an element with no attributes
  // The attributes come out in the element's order, not the order of setting: labelfontsize was
  // set last and is written first.
  EXPECT_EQ(events(graph_of(overlay)),
            (std::vector<std::string>{"start StatLayoutOverlay", "complete StatMark labelfontsize=7pt xgrid=false ygrid=true",
                                      "complete StatMark", "finish StatLayoutOverlay"}));
}

// The start and finish pair needs both a kind within the table and at least one child. Without
// such a kind the children still write themselves, but the rows text disappears along with the
// pair.
TEST_F(ElementScript, LayoutsWithoutChildrenOrKind) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t children;
    std::vector<std::string> want;
  } cases[] = {
      {"no children", 1, 0, {}},
      {"no kind", -1, 2, {"complete StatMark halign=A", "complete StatMark halign=A"}},
      {"kind beyond the table", 15, 1, {"complete StatMark halign=A"}},
      {"last kind", 14, 1, {"start StatLayoutColumn2Axis rows=3", "complete StatMark halign=A", "finish StatLayoutColumn2Axis"}},
  };
  for (const Case& c : cases) {
    Object* layout = element("StgLayout", c.kind);
    set_text(layout, attr::layout_rows, "3");
    for (int32_t i = 0; i < c.children; ++i) add(layout, named_mark("A"));
    EXPECT_EQ(events(graph_of(layout)), c.want) << c.name;
  }
}

TEST_F(ElementScript, ConditionalBlockWritesTheListItsConditionChooses) {
  const std::vector<std::string> first = {"complete StatMark halign=T"};
  const std::vector<std::string> second = {"complete StatMark halign=F"};
  const std::vector<std::string> none;

  // The variable dictionary: K and Z numeric constants, S a text constant, C a column.
  Object* dictionary = new_array();
  auto term = [&](const char* name, int32_t kind, AttributeItem constant) {
    // The term comes from the document's pool, not the lambda's stack, so the pointer given to the
    // dictionary stays good after the lambda returns.
    auto* t = static_cast<DataTerm*>(pool_alloc(document_->pool, sizeof(DataTerm)));
    *t = DataTerm{kind, 1, 0, 0, 1, constant};
    AttributeItem key = item_of(attr::positional, ty::handle);
    key.v.ptr = handle(name);
    ASSERT_EQ(send(dictionary, sel::add, key, item_ptr(attr::positional, t)), 0);
  };
  term("K", 1, item_double(0, 2));
  term("Z", 1, item_double(0, 0));
  AttributeItem one = item_of(0, ty::handle);
  one.v.ptr = handle("1");
  term("S", 0, one);
  term("C", 5, item_of(0, 0));
  // A dynamic-variable table: N holds 2.
  Object* table = new_array();
  AttributeItem n = item_of(attr::positional, ty::handle);
  n.v.ptr = handle("N");
  ASSERT_EQ(send(table, sel::add, n, item_double(0, 2)), 0);

  // Numbers count as true when they are not zero, so 2.5e0 and -1 choose the first list, while
  // abc, a lone point, a column and no condition choose the second. A true condition over an empty
  // first list writes nothing and does not fall back to the second.
  struct Case {
    const char* condition;  // null: none given; "&N": a reference to the dynamic variable N
    bool empty_first;
    const std::vector<std::string>& want;
  } cases[] = {
      {nullptr, false, second}, {"0", false, second}, {"abc", false, second}, {".", false, second},
      {"1", false, first},      {"2.5e0", false, first}, {"-1", false, first},
      {"K", false, first},      {"Z", false, second},  {"S", false, first},   {"C", false, second},
      {"&N", false, first},     {"1", true, none},     {"0", true, second},
  };
  for (const Case& c : cases) {
    Object* b = element("StgCondBlock");
    if (c.condition && c.condition[0] == '&') {
      AttributeItem reference = item_of(596, ty::handle);
      reference.v.ptr = handle(c.condition + 1);
      set_item(b, item_list(attr::condition, &reference, 1));
    } else if (c.condition) {
      set_text(b, attr::condition, c.condition);
    }
    if (!c.empty_first) add(b, named_mark("T"));
    // Children added before this call go to the first list and those added after it to the second,
    // so the order of these calls matters.
    ASSERT_EQ(send(b, sel::use_else_block), 0);
    add(b, named_mark("F"));
    EXPECT_EQ(events(graph_of(b), {table}, dictionary), c.want)
        << (c.condition ? c.condition : "none") << (c.empty_first ? " over an empty first list" : "");
  }
}

TEST_F(ElementScript, GraphWithoutRootWritesNothing) {
  EXPECT_TRUE(events(graph()).empty());
}
}  // namespace
