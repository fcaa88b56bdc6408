// resolveLayout: where children land in the grid and how columns and rows are
// sized.
#include <cstdio>
#include <map>

#include "client_fixture.h"
#include "report/client_layout.h"

using namespace testing_support;

namespace {
// Feeds resolve_layout a layout node and an array of child nodes, then reads the grid object it
// returns back into plain maps that a test can compare. make() turns the Child descriptions into
// model nodes, resolve() sends them and walks the grid, sorting reference cells into cells and
// numeric ones into sizes. Sizes share the grid with the children under negative first keys: -3
// for column widths, -2 for row heights and -1 for column spacing. resolve() also gives up the
// references and the grid, so the tests can demand that no global is left alive.
class LayoutTest : public ClientTest {
 protected:
  struct Child {
    const char* label;
    int32_t row = 0, column = 0;  // 0: not given
    // When false, make() attaches no constraint node at all. That is a different input from a
    // constraint whose row and column are 0, though both leave the place open.
    bool constrained = true;
    int32_t row_span = 1, column_span = 1;
    const char* fill = nullptr;
    const char* width = nullptr;
    const char* height = nullptr;
  };
  ModelNode* length(const char* text) {
    ModelNode* n = model_.node(text);
    n->set(104, 14, std::string(text));
    return n;
  }
  ModelNode* layout(int32_t rows, int32_t columns) {
    ModelNode* l = model_.node("layout");
    l->set(84, 8, rows).set(84, 10, columns);
    return l;
  }
  struct Result {
    // The -1 defaults can't be mistaken for an answer, since an empty layout reports 0 columns and
    // 0 rows.
    int32_t columns = -1, rows = -1;
    std::map<std::pair<int32_t, int32_t>, std::string> cells;  // (row, column) -> child
    std::map<std::pair<int32_t, int32_t>, std::string> sizes;  // (key, index) -> "value unit"
  };
  Result resolve(ModelNode* layout_node, std::vector<ModelNode*> kids) {
    Result r;
    AttributeItem l = item_of(attr::positional, ty::v64), c = item_of(attr::positional, ty::v64);
    l.v.ptr = model_.ref(layout_node);
    c.v.ptr = model_.ref(array(kids));
    AttributeItem cells = item_obj(attr::positional, nullptr);
    AttributeItem columns = item_i32(attr::layout_columns, -1), rows = item_i32(attr::layout_rows, -1);
    LayoutNumber row_spacing{}, column_spacing{};
    Status s = send(client(), sel::resolve_layout, l, c, cells, columns, rows, item_ptr(attr::row_gutter, &row_spacing),
                    item_ptr(attr::column_gutter, &column_spacing));
    EXPECT_EQ(s, 0);
    r.columns = item_int(columns);
    r.rows = item_int(rows);
    // With no grid object there is nothing to read or delete, but the reported counts are still
    // handed to the test.
    if (!cells.v.obj) return r;
    // The first key starts at -3 to take in the size rows as well as the placed children. Cells
    // beyond 12 in either direction would go unseen, so test layouts have to stay within that.
    for (int32_t a = -3; a <= 12; ++a) {
      for (int32_t b = 0; b <= 12; ++b) {
        CellRecord* cell = client_grid_cell(cells.v.obj, a, b);
        if (!cell) continue;
        // A reference cell holds a global reference that the reader must drop. It is resolved to
        // its node first, as the reference is of no use afterwards; without the drop the
        // live_globals() checks would fail.
        if (cell->value.type == cellkind::reference) {
          ModelNode* n = model_.node_of(cell->value.v.ptr);
          r.cells[{a, b}] = n ? n->label : "?";
          client_model(data()).drop_global(cell->value.v.ptr);
        } else {
          char text[64];
          // The number and its unit code become one string, so 1in reads "1/2", 3cm "3/3" and 6pt
          // "6/1". %g keeps six significant digits, which is why the unspecified size appears as
          // 2.14748e+09.
          std::snprintf(text, sizeof text, "%g/%d", cell->value.v.d, cell->value.id);
          r.sizes[{a, b}] = text;
        }
      }
    }
    host_delete(cells.v.obj);
    return r;
  }
  ModelNode* array(std::vector<ModelNode*> kids) {
    ModelNode* holder = model_.node("children");
    holder->set(104, 3, kids);
    return holder;
  }
  std::vector<ModelNode*> make(std::vector<Child> list) {
    std::vector<ModelNode*> nodes;
    for (const Child& c : list) {
      ModelNode* n = model_.node(c.label);
      if (c.constrained) {
        ModelNode* k = model_.node("constraint");
        // Position and spans are written even when they are 0 or negative, so the resolver itself
        // has to cope with them. Fill, width and height are left unset when not given.
        k->set(83, 46, c.row).set(83, 38, c.column).set(83, 29, c.row_span).set(83, 41, c.column_span);
        if (c.fill) k->set(83, 15, std::string(c.fill));
        if (c.width) k->set(83, 26, length(c.width));
        if (c.height) k->set(83, 30, length(c.height));
        n->set(99, 48, k);
      }
      nodes.push_back(n);
    }
    return nodes;
  }
};

using Cells = std::map<std::pair<int32_t, int32_t>, std::string>;

TEST_F(LayoutTest, ChildrenLandByPositionByColumnThenInFlow) {
  // In the first case the layout names 2 columns but no child uses the second, so the flow stays
  // in column 1 and fills three rows. In the second, p takes row 2, c1 and c2 go below it in
  // column 1, and f follows in row 5. In the fifth, x at (1, 2) opens a second column and the flow
  // carries on from row 2: a lands at (2, 2) and b at (3, 1).
  struct Case {
    const char* name;
    int32_t rows, columns;
    std::vector<Child> children;
    int32_t want_columns, want_rows;
    Cells cells;
  } cases[] = {
      {"flow uses the columns in use, the count is reported", 0, 2,
       {{"a", 0, 0, false}, {"b", 0, 0, false}, {"c", 0, 0, false}}, 2, 3,
       {{{1, 1}, "a"}, {{2, 1}, "b"}, {{3, 1}, "c"}}},
      {"position, then by column, then flow", 0, 0,
       {{"p", 2, 1}, {"c1", 0, 1}, {"c2", 0, 1}, {"f", 0, 0, false}}, 1, 5,
       {{{2, 1}, "p"}, {{3, 1}, "c1"}, {{4, 1}, "c2"}, {{5, 1}, "f"}}},
      {"a row count of one places only the first", 1, 0,
       {{"a", 0, 0, false}, {"b", 0, 0, false}, {"c", 0, 0, false}, {"d", 0, 0, false}, {"e", 0, 0, false}}, 1, 1,
       {{{1, 1}, "a"}}},
      {"the row cursor stands one below the placed rows", 0, 0, {{"a", 1, 1}, {"b", 2, 1}}, 1, 3,
       {{{1, 1}, "a"}, {{2, 1}, "b"}}},
      {"two columns by position, flow fills both", 0, 0,
       {{"x", 1, 2}, {"a", 0, 0, false}, {"b", 0, 0, false}}, 2, 3, {{{1, 2}, "x"}, {{2, 2}, "a"}, {{3, 1}, "b"}}},
      {"no children", 0, 0, {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = resolve(layout(c.rows, c.columns), make(c.children));
    EXPECT_EQ(r.columns, c.want_columns);
    EXPECT_EQ(r.rows, c.want_rows);
    EXPECT_EQ(r.cells, c.cells);
  }
  // The checks cover all the cases together: a reference or frame left behind by one of them would
  // still be counted here.
  EXPECT_EQ(model_.live_globals(), 0);
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);

  // Without a layout node the call still succeeds. It reports one column and no rows, and places
  // nothing, although a child was passed.
  Result none = resolve(nullptr, make({{"a", 0, 0, false}}));
  EXPECT_EQ(none.columns, 1);
  EXPECT_EQ(none.rows, 0);
  EXPECT_TRUE(none.cells.empty());
}

TEST_F(LayoutTest, SizesComeFromWidthsAndHeightsWhateverTheFill) {
  using Sizes = std::map<std::pair<int32_t, int32_t>, std::string>;
  // A size is divided by its span: 2in over 2 columns gives 1, and 1in over 2 rows gives 0.5. Just
  // the first spanned column and row get an entry. Spans of 0 and -2 count as one, so 6pt stays 6.
  // The fill matters only when no size is given: the child then gets the unspecified size, or no
  // entry at all if it fills both ways.
  struct Case {
    const char* name;
    Child child;
    Sizes sizes;
  } cases[] = {
      {"fill both, span 2 by 2", {"a", 1, 1, true, 2, 2, "both", "2in", "1in"}, {{{-3, 1}, "1/2"}, {{-2, 1}, "0.5/2"}}},
      {"fill horizontal", {"a", 1, 1, true, 1, 1, "h", "3cm", "4cm"}, {{{-3, 1}, "3/3"}, {{-2, 1}, "4/3"}}},
      {"fill vertical", {"a", 1, 1, true, 1, 1, "V", "3cm", "4cm"}, {{{-3, 1}, "3/3"}, {{-2, 1}, "4/3"}}},
      {"spans below one count as one", {"a", 1, 1, true, 0, -2, nullptr, "6pt", "12pt"},
       {{{-3, 1}, "6/1"}, {{-2, 1}, "12/1"}}},
      {"no sizes: unspecified", {"a", 1, 1}, {{{-3, 1}, "2.14748e+09/0"}, {{-2, 1}, "2.14748e+09/0"}}},
      {"no sizes, filling both: none", {"a", 1, 1, true, 1, 1, "B"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = resolve(layout(0, 0), make({c.child}));
    EXPECT_EQ(r.sizes, c.sizes);
  }
  EXPECT_EQ(model_.live_globals(), 0);
}

TEST_F(LayoutTest, ColumnAndRowEntriesSizeTheGrid) {
  ModelNode* l = layout(0, 2);
  // Serves column entries (proxy 82) and row entries (proxy 85), whose index and size lie under
  // different numbers. A null size leaves the size key unset, which is not the same as a length of
  // zero.
  auto entry = [this](int32_t proxy, int32_t index_entry, int32_t at, int32_t size_entry, const char* size) {
    ModelNode* s = model_.node("entry");
    s->set(proxy, index_entry, at);
    if (size) s->set(proxy, size_entry, length(size));
    return s;
  };
  l->set(84, 16, std::vector<ModelNode*>{entry(82, 12, 1, 24, "1in"), entry(82, 12, 2, 24, nullptr),
                                         entry(82, 12, 3, 24, "9in")});
  l->set(84, 23, std::vector<ModelNode*>{entry(85, 8, 1, 3, "2cm")});
  l->set(84, 35, length("4pt"));
  Result r = resolve(l, make({{"a", 0, 0, false}}));
  // Column 2 has an entry without a size and comes out as 1 with unit code 11, not as a missing
  // cell. The 4pt spacing is repeated for both columns, and the unconstrained child adds no size
  // of its own.
  EXPECT_EQ(r.sizes, (std::map<std::pair<int32_t, int32_t>, std::string>{
                         {{-3, 1}, "1/2"}, {{-3, 2}, "1/11"},  // column 3 is beyond the count
                         {{-1, 1}, "4/1"}, {{-1, 2}, "4/1"},   // the default spacing
                         {{-2, 1}, "2/3"}}));
}

}  // namespace
