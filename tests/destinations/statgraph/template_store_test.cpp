// A graph template in a template store: the tree and the records of a graph
// written into "_def_" byte for byte, read back into fresh objects that write
// the same graph description, and damaged streams refused whole.
#include <gtest/gtest.h>

#include "host/parsing/expressions.h"
#include "host/core/pools.h"
#include "destinations/statgraph/stglist.h"
#include "statgraph_fixture.h"

namespace {
using namespace testing_support::statgraph;

class GraphStore : public StatGraphTest {
 protected:
  AttributeItem handle_of(std::string_view text) {
    AttributeItem it = item_of(attr::positional, ty::handle);
    it.v.ptr = handle(text);
    return it;
  }
  template <class T>
  T* record(Object* g) {
    return static_cast<T*>(pool_alloc(g->pool, sizeof(T)));
  }

  // The records the compiler keeps for the option expressions of one plot:
  // X=HEIGHT*2 and Y=MEAN(HEIGHT, Alpha=0.05), with a dynamic variable N.
  void fill_records(Object* g) {
    StatGraphData* d = statgraph_data(g);
    ASSERT_EQ(send(d->source_tokens, sel::add, handle_of("layout")), 0);
    ASSERT_EQ(send(d->source_tokens, sel::add, handle_of("overlay")), 0);
    ASSERT_EQ(send(d->source_tokens, sel::add, item_of(attr::positional, ty::handle)), 0);  // a null token
    ASSERT_EQ(send(d->unresolved_terms, sel::add, handle_of("HEIGHT"), item_i32(attr::positional, 5)), 0);
    auto* term = record<DataTerm>(g);
    *term = DataTerm{5, 1, 0, 0, 1, {}};
    ASSERT_EQ(send(d->data_terms, sel::add, handle_of("HEIGHT"), item_ptr(attr::positional, term)), 0);
    auto* args = static_cast<TermArgument*>(pool_alloc(g->pool, 2 * sizeof(TermArgument)));
    args[0] = TermArgument{nullptr, termkind::column, {}, nullptr};
    args[0].value.text = handle("HEIGHT");
    args[1] = TermArgument{handle("Alpha"), termkind::number, {}, nullptr};
    args[1].value.number = 0.05;
    auto* f = record<FuncInfo>(g);
    *f = FuncInfo{15, handle("MEAN_HEIGHT_"), 0, 2, args, handle("MEAN(HEIGHT, Alpha=0.05)"), nullptr};
    ASSERT_EQ(send(d->func_infos, sel::add, item_ptr(attr::positional, f)), 0);
    auto* e = record<ExprInfo>(g);
    *e = ExprInfo{handle("_HEIGHT_2"), 1, nullptr, handle("HEIGHT*2")};
    ASSERT_EQ(xowrpars(g->pool, "HEIGHT*2", 8, &e->tree), 0);
    ASSERT_EQ(send(d->expr_infos, sel::add, item_ptr(attr::positional, e)), 0);
    ASSERT_EQ(send(d->dynamic_refs, sel::add, handle_of("N"), item_of(attr::positional, ty::i16)), 0);
  }

  // An overlay holding a gridded layout and two conditional blocks:
  //   overlay (aspect, border, size 400 x 300)
  //     gridded 2 x 1 (yequated false): mark A, IF 1 (mark B) ELSE (mark C)
  //     IF 0 (mark D) ELSE (a layout of no kind holding mark E)
  Object* tree() {
    Object* overlay = element("StgLayout", 3);
    set_text(overlay, attr::graph_aspect, "0.8");
    flag(overlay, attr::stg_border, true);
    set_item(overlay, item_i32(attr::width, 400));
    set_text(overlay, attr::height, "300");
    Object* grid = element("StgLayout", 1);
    set_text(grid, attr::layout_rows, "2");
    set_text(grid, attr::layout_columns, "1");
    flag(grid, attr::yequated, false);
    add(overlay, grid);
    Object* a = mark();
    set_text(a, attr::label_color, "red");
    add(grid, a);
    add(grid, block("1", named_mark("B"), named_mark("C")));
    Object* inline_layout = element("StgLayout");
    add(inline_layout, named_mark("E"));
    add(overlay, block("0", named_mark("D"), inline_layout));
    return overlay;
  }
  Object* named_mark(std::string_view name) {
    Object* m = mark();
    set_text(m, attr::halign, name);
    return m;
  }
  Object* block(std::string_view condition, Object* then_child, Object* else_child) {
    Object* b = element("StgCondBlock");
    set_text(b, attr::condition, condition);
    add(b, then_child);
    EXPECT_EQ(send(b, sel::use_else_block), 0);
    add(b, else_child);
    return b;
  }

  Object* full_graph() {
    Object* g = graph();
    fill_records(g);
    EXPECT_EQ(stg_set_root(g, tree()), 0);
    return g;
  }
};

const std::vector<std::string> kTreeEvents = {
    "start StatLayoutOverlay aspect=0.8 border=true height=300 width=400",
    "start StatLayoutGridded columns=1 rows=2 yequated=false",
    "complete StatMark labelcolor=red",
    "complete StatMark halign=B",
    "finish StatLayoutGridded",
    "complete StatMark halign=E",
    "finish StatLayoutOverlay",
};

TEST_F(GraphStore, TreeAndRecordsStoreByteForByteAndRestoreToTheSameGraph) {
  Object* g = full_graph();
  EXPECT_EQ(events(g), kTreeEvents);
  ASSERT_EQ(persist(g, "graph"), 0);
  const std::vector<uint8_t> stored_once = stored("graph");
  EXPECT_EQ(stored_once, golden("graph.def.hex"));

  Object* back = restore("StatGraph", "graph");
  EXPECT_EQ(events(back), kTreeEvents);
  ASSERT_EQ(persist(back, "again"), 0);
  EXPECT_EQ(stored("again"), stored_once);

  // The records came back whole.
  StatGraphData* d = statgraph_data(back);
  EXPECT_EQ(count(d->source_tokens), 3);
  AttributeItem f = item_of(attr::node_value, 0);
  ASSERT_EQ(send(d->func_infos, sel::get, item_i32(attr::position, 1), f), 0);
  const auto* info = static_cast<const FuncInfo*>(f.v.ptr);
  ASSERT_EQ(info->argument_count, 2);
  EXPECT_EQ(text(info->result_name), "MEAN_HEIGHT_");
  EXPECT_EQ(info->arguments[0].option_name, nullptr);
  EXPECT_EQ(text(info->arguments[0].value.text), "HEIGHT");
  EXPECT_EQ(text(info->arguments[1].option_name), "Alpha");
  EXPECT_EQ(info->arguments[1].value.number, 0.05);
  AttributeItem e = item_of(attr::node_value, 0);
  ASSERT_EQ(send(d->expr_infos, sel::get, item_i32(attr::position, 1), e), 0);
  std::string source;
  ASSERT_EQ(expr_source(static_cast<const ExprInfo*>(e.v.ptr)->tree, &source), 0);
  EXPECT_EQ(source, "HEIGHT * 2");
}

// A sub-expression whose name cannot be written fails, and nothing after the
// name reaches the member: the record must not go on as if the name were there.
TEST_F(GraphStore, SubExpressionStopsAtAFailedNameWrite) {
  Object* g = graph();
  auto* e = record<ExprInfo>(g);
  *e = ExprInfo{handle("_E"), 3, nullptr, nullptr};
  ASSERT_EQ(xowrpars(g->pool, "A+1", 3, &e->tree), 0);
  IsHandle dir = directory("expr");
  IsHandle member = begin_member(dir, "_def_");
  const StgWriteTarget no_strings{member, nullptr, g->pool, manager_};  // a handle cannot be written
  EXPECT_EQ(stg_save_expr_info(no_strings, item_ptr(attr::positional, e)), st::stream_not_written);
  xysclos(member, 1);
  close(dir);
  // At most the bag's head (its id and type) went out; no level (4 bytes more) after it.
  EXPECT_LE(stored("expr").size(), 4u);
}

// Where the graph template's own part of "_def_" begins: its first 3398.
size_t section_start(const std::vector<uint8_t>& bytes, int32_t records_bytes) {
  // From the end: 614, the root flag, 3398, the records, then the tag (maybe padded).
  size_t at = bytes.size() - 6 - static_cast<size_t>(records_bytes) - 2;
  if (bytes[at] != 0x0D || bytes[at + 1] != 0x46) at -= 2;
  return at;
}

TEST_F(GraphStore, EmptyGraphStoresEmptyCollectionsAndNoRoot) {
  Object* g = graph();
  ASSERT_EQ(persist(g, "empty"), 0);
  const std::vector<uint8_t> bytes = stored("empty");
  const size_t at = section_start(bytes, 24);
  Bytes want;
  want.b.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  want.i16(3398);
  for (int i = 0; i < 6; ++i) want.i32(0);
  want.i16(3398).i16(0).i16(614);
  EXPECT_EQ(bytes, want.b);

  Object* back = restore("StatGraph", "empty");
  EXPECT_EQ(statgraph_data(back)->root, nullptr);
  EXPECT_TRUE(events(back).empty());
}

// A graph template whose stream breaks in its own part is refused whole: the
// template keeps the collections it had and no root.
TEST_F(GraphStore, DamagedStreamsAreRefusedAndLeaveTheTemplateAsItWas) {
  ASSERT_EQ(persist(graph(), "empty"), 0);
  const std::vector<uint8_t> good = stored("empty");
  IsHandle good_dir = directory("empty", is_access::read);
  const std::vector<uint8_t> strings = member_bytes(good_dir, "_strings_");
  close(good_dir);
  const size_t at = section_start(good, 24);
  const size_t first_count = (at + 2 + 3) & ~size_t{3};

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  std::vector<uint8_t> b = good;
  b[at + 1] = 0x47;  // 3399
  cases.push_back({"wrong opening tag", b});
  b = good;
  b[first_count + 2] = 0x03;  // 1000 source tokens
  b[first_count + 3] = 0xE8;
  cases.push_back({"count beyond the stream", b});
  b = good;
  b[first_count + 3] = 1;  // one token, whose bag is not there
  b.resize(first_count + 4);
  cases.push_back({"short record", b});
  b = good;
  b.resize(good.size() - 2);
  cases.push_back({"no end tag", b});

  int32_t n = 0;
  for (const Case& c : cases) {
    const std::string name = "bad" + std::to_string(++n);
    IsHandle dir = directory(name);
    put_member(dir, "_def_", c.bytes);
    put_member(dir, "_strings_", strings);
    close(dir);
    Object* target = graph();
    StatGraphData* d = statgraph_data(target);
    ASSERT_EQ(send(d->source_tokens, sel::add, handle_of("kept")), 0);
    Object* tokens = d->source_tokens;
    Status s = 0;
    restore_into(target, name, &s);
    EXPECT_EQ(s, st::stream_unreadable) << c.name;
    EXPECT_EQ(d->source_tokens, tokens) << c.name;
    EXPECT_EQ(count(d->source_tokens), 1) << c.name;
    EXPECT_EQ(d->root, nullptr) << c.name;
  }
}
}  // namespace
