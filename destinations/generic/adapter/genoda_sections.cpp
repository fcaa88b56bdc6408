// GENDOC.ODA grids of report elements: a container's (or a section header's
// or footer's) cells laid out by the report client and written cell by cell,
// and the headers or footers of the current section and its enclosing
// sections written in place of the host's titles or footnotes.
#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <vector>

#include "destinations/generic/adapter/genoda_model.h"
#include "destinations/generic/include/adapter/title_reader.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/pools.h"
#include "report/include/cell_records.h"
#include "yol/include/layout_records.h"

namespace {

namespace ea = element_access;
using namespace genoda_model;

// Returned when the array of column widths and row heights cannot be allocated.
constexpr Status kNoMemory = st::make(0x80000803u);
constexpr int32_t kColumnWidthKey = -3;  // the cell collection's keys of the column widths
constexpr int32_t kRowHeightKey = -2;    // and the row heights
constexpr uint16_t kReferenceCell = 7;   // a cell whose value is an element
constexpr int32_t kFullWidthPercent = 100;
// Unit code that goes with the value 100 in the full-width column of render_block.
constexpr int32_t kPercentUnit = 5;

namespace layoutkind {
constexpr int32_t header = 1;
constexpr int32_t container = 2;
constexpr int32_t footer = 3;
}  // namespace layoutkind

// The two model references a grid is resolved from. One of them is enough for GridWriter to ask
// the client; with both null the grid stays empty.
struct Grid {
  ModelRef layout = nullptr;
  ModelRef children = nullptr;
};

// The settings for writing one grid. A nested container starts from a copy of its parent's and
// replaces the grid, justification, style and kind, so reverse and side reach every depth
// unchanged. The style is borrowed and must outlive the writing.
struct LayoutCall {
  Grid grid;
  int32_t reverse = 0;
  int32_t side = 0;
  char horizontal = 0;
  char vertical = 0;
  Object* style = nullptr;
  int32_t kind = layoutkind::container;
};

AttributeItem letter(int16_t id, char c) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(c);
  return it;
}

// Reduces a model word to the letter the adapter's items carry: "center" gives 'C', an empty text
// gives 0. The cast matters because toupper is undefined for negative char values.
char first_upper(const std::string& t) {
  return t.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
}

// Asks the cell collection for the record at a pair of keys: row and column for a cell, or one of
// the negative keys and an index for a size. The record's address comes back in the fourth item; a
// failed request gives null. It is the collection's own record, so drop_cell can clear it in
// place.
CellRecord* cell_at(Object* cells, int32_t a, int32_t b) {
  AttributeItem in[4] = {item_i32(0, a), item_i32(0, b), item_i32(0, 0), item_of(0, ty::v64)};
  if (failed(send(cells, sel::get_attrs, std::span<AttributeItem>(in)))) return nullptr;
  return static_cast<CellRecord*>(in[3].v.ptr);
}

// A size is taken only from a cell holding a double, with its unit in the value's id. A missing
// cell or another type gives an empty LayoutNumber.
LayoutNumber size_at(Object* cells, int32_t a, int32_t b) {
  const CellRecord* c = cell_at(cells, a, b);
  if (!c || c->value.type != ty::dbl) return LayoutNumber{};
  return LayoutNumber{c->value.v.d, c->value.id, 0, nullptr};
}

// Lays out one grid and writes it, calling itself through container for nested grids. prepare must
// come before write, and they are separate so that render_block can learn whether there is a grid
// before it opens anything. The client and the call are kept by reference and must outlive the
// writer.
class GridWriter {
 public:
  GridWriter(Object* self, const Client& c, const LayoutCall& call) : self_(self), c_(c), call_(call) {}
  // The cells still holding elements are dropped before the collection that stores them is
  // deleted. Cells already dropped were cleared, so they are passed over.
  ~GridWriter() {
    for (int32_t r = 1; cells_ && r <= rows_; ++r)
      for (int32_t col = 1; col <= columns_; ++col) drop_cell(r, col);
    if (cells_) host_delete(cells_);
    if (sizes_) pool_free(self_->pool, sizes_);
  }
  // A copy would release the same cells, collection and sizes a second time.
  GridWriter(const GridWriter&) = delete;
  GridWriter& operator=(const GridWriter&) = delete;

  // The layout in a frame of its own.
  Status run() {
    LocalFrame outer(c_.object, true);
    if (failed(outer.status)) return outer.status;
    Status s = prepare();
    return failed(s) ? s : write();
  }

  // The cells resolved and the sizes read; nothing written yet.
  Status prepare() {
    // With neither reference there is nothing to resolve: the counts stay 0, and write then does
    // nothing and succeeds.
    if (call_.grid.layout || call_.grid.children)
      if (Status s = resolve(); failed(s)) return s;
    if (rows_ <= 0 && columns_ <= 0) return 0;
    return read_sizes();
  }
  bool has_grid() const { return rows_ > 0 && columns_ > 0; }

  Status write() {
    if (rows_ <= 0 && columns_ <= 0) return 0;
    // A grid of one column needs no layout: its elements are written one after another, without
    // layout_start, region or layout_end.
    single_ = columns_ == 1;
    if (!single_)
      if (Status s = start(); failed(s)) return s;
    Status s = 0;
    for (int32_t r = 1; r <= rows_; ++r)
      for (int32_t col = 1; col <= columns_; ++col) {
        // After a failure the loop writes nothing more but still runs to the end, so each
        // remaining cell gives back its element. The first failure is the status returned.
        const Status cell = failed(s) ? 0 : write_cell(r, col);
        if (failed(cell)) s = cell;
        drop_cell(r, col);
      }
    if (failed(s) || single_) return s;
    return send(self_, sel::layout_end);
  }

 private:
  // The client resolves the model's layout into a cell collection, two counts and the two
  // spacings, which it receives by address.
  Status resolve() {
    AttributeItem in[7] = {model_item(0, call_.grid.layout),  model_item(0, call_.grid.children),
                           item_obj(0, nullptr),              item_ptr(attr::row_gutter, &row_spacing_),
                           item_ptr(attr::column_gutter, &column_spacing_), item_i32(attr::layout_rows, 0),
                           item_i32(attr::layout_columns, 0)};
    Status s = send(c_.object, sel::resolve_layout, std::span<AttributeItem>(in));
    // Read before the status is looked at, so that a collection handed back along with a failure
    // is still deleted by the destructor.
    cells_ = in[2].v.obj;
    rows_ = in[5].v.i32;
    columns_ = in[6].v.i32;
    return s;
  }

  // One array holds both sets of sizes, so start can pass two pointers into it. With 3 columns and
  // 2 rows, widths take slots 0 to 2 and heights slots 3 and 4, as the loops count from 1.
  Status read_sizes() {
    const size_t n = static_cast<size_t>(std::max(rows_, 0) + std::max(columns_, 0));
    sizes_ = static_cast<LayoutNumber*>(pool_alloc(self_->pool, static_cast<int64_t>(n * sizeof(LayoutNumber))));
    if (!sizes_) return kNoMemory;
    for (int32_t col = 1; col <= columns_; ++col) sizes_[col - 1] = size_at(cells_, kColumnWidthKey, col);
    for (int32_t r = 1; r <= rows_; ++r) sizes_[columns_ + r - 1] = size_at(cells_, kRowHeightKey, r);
    return 0;
  }

  Status start() {
    return send(self_, sel::layout_start, item_i32(attr::layout_origin, call_.kind),
                item_i32(attr::layout_rows, rows_), item_i32(attr::layout_columns, columns_),
                item_ptr(attr::row_gutter, &row_spacing_), item_ptr(attr::column_gutter, &column_spacing_),
                item_ptr(attr::grid_row_heights, sizes_ + columns_), item_ptr(attr::grid_column_widths, sizes_),
                item_obj(attr::override_style, call_.style), letter(attr::horizontal_justify, call_.horizontal),
                letter(attr::vertical_justify, call_.vertical));
  }

  // Passed to the element methods as user_text: 3 directly inside a header or footer, 1 otherwise.
  // A container nested in a header counts as 1, because container resets the kind.
  int32_t region_kind() const {
    return call_.kind == layoutkind::header || call_.kind == layoutkind::footer ? 3 : 1;
  }

  // Writes one cell in a frame of its own: opens its region when there are several columns, then
  // hands the element to the method for its kind. A cell without an element succeeds without
  // opening a region.
  Status write_cell(int32_t r, int32_t col) {
    LocalFrame frame(c_.object, false);
    if (failed(frame.status)) return frame.status;
    const CellRecord* cell = cell_at(cells_, r, col);
    if (!cell || cell->value.type != kReferenceCell || !cell->value.v.ptr) return 0;
    const Model& m = c_.model;
    ModelRef element = cell->value.v.ptr;
    ModelRef constraint = m.ref(ea::kVisual, ea::kConstraint, element);
    const char h = first_upper(m.text(ea::kConstraintProxy, ea::kHorizontal, constraint));
    const char v = first_upper(m.text(ea::kConstraintProxy, ea::kVertical, constraint));
    const char fill = first_upper(m.text(ea::kConstraintProxy, ea::kFill, constraint));
    // A span is at least 1, both when there is no constraint and when the model gives 0 or less.
    const int32_t row_span = constraint ? std::max(1, m.i32(ea::kConstraintProxy, ea::kRowSpan, constraint)) : 1;
    const int32_t column_span =
        constraint ? std::max(1, m.i32(ea::kConstraintProxy, ea::kColumnSpan, constraint)) : 1;
    if (!single_) {
      Status s = send(self_, sel::region, item_i32(attr::layout_row, r), item_i32(attr::column, col),
                      item_i32(attr::row_span, row_span), item_i32(attr::column_span, column_span),
                      item_ptr(attr::row_gutter, &row_spacing_), item_ptr(attr::column_gutter, &column_spacing_));
      if (failed(s)) return s;
    }
    const std::string kind = m.text(ea::kVisual, ea::kKindName, element);
    if (kind == "Container") return container(element, h, v);
    int32_t method = 0;
    if (kind == "Text") method = sel::gix_text;
    else if (kind == "Line") method = sel::gix_line;
    else if (kind == "Image") method = sel::gix_image;
    // An element of another kind writes nothing and is not an error, though its region may already
    // have been opened.
    if (!method) return 0;
    std::vector<AttributeItem> in = {model_item(0, element), model_item(0, const_cast<void**>(m.table())),
                                     item_i32(attr::user_text, region_kind()), letter(attr::horizontal_justify, h),
                                     letter(attr::vertical_justify, v)};
    // Only text takes the fill letter. The items after it therefore shift by one place between
    // kinds and have to be told apart by id.
    if (method == sel::gix_text) in.push_back(letter(attr::fill, fill));
    in.push_back(item_i32(attr::reverse_order, call_.reverse));
    in.push_back(item_i32(attr::side_space, call_.side));
    return send(self_, method, std::span<AttributeItem>(in));
  }

  // Writes a nested container as a grid with its own style and the justification of the cell it
  // stands in. The style object belongs to this call and lives until the inner writer has
  // finished.
  Status container(ModelRef element, char h, char v) {
    LocalFrame frame(c_.object, false);
    if (failed(frame.status)) return frame.status;
    const Model& m = c_.model;
    OwnedStyle style;
    if (Status s = resolve_style(c_.object, self_, element, &style); failed(s)) return s;
    LayoutCall inner = call_;
    inner.grid = {m.ref(ea::kContainer, ea::kContainerLayout, element),
                  m.ref(ea::kContainer, ea::kContainerChildren, element)};
    inner.horizontal = h;
    inner.vertical = v;
    inner.style = style.object;
    inner.kind = layoutkind::container;
    return GridWriter(self_, c_, inner).run();
  }

  // The grid holds each placed element by a global reference: given back
  // whether or not the cell was written, and by the destructor for the cells
  // a failure left.
  void drop_cell(int32_t r, int32_t col) {
    CellRecord* cell = cell_at(cells_, r, col);
    if (!cell || cell->value.type != kReferenceCell || !cell->value.v.ptr) return;
    c_.model.drop_global(cell->value.v.ptr);
    // Cleared so that a second call for the same cell, from the destructor, does not give the
    // reference back twice.
    cell->value = AttributeItem{};
  }

  Object* self_;
  const Client& c_;
  const LayoutCall& call_;
  Object* cells_ = nullptr;
  int32_t rows_ = 0;
  int32_t columns_ = 0;
  bool single_ = false;
  LayoutNumber* sizes_ = nullptr;  // the column widths, then the row heights
  LayoutNumber row_spacing_{};
  LayoutNumber column_spacing_{};
};

// ---- section headers and footers ----

struct Placement {
  // Sets a flag in the page globals while a header or footer is being written. Does nothing when
  // there are no page globals.
  PageGlobals* globals;
  void raise() {
    if (globals) globals->section_titles_active = 1;
  }
  void lower() {
    if (globals) globals->section_titles_active = 0;
  }
};

Grid grid_of(const Model& m, ModelRef block) {
  return {m.ref(ea::kTitleBlock, ea::kTitleLayout, block), m.ref(ea::kTitleBlock, ea::kTitleChildren, block)};
}

// A header or footer written inside a one-cell layout of the full width, so
// that its own grid sits in the region kept for titles.
Status render_block(Object* self, const Client& c, ModelRef block, int32_t kind, int32_t reverse, int32_t side) {
  LocalFrame frame(c.object, true);
  if (failed(frame.status)) return frame.status;
  OwnedStyle style;
  // Resolved before the grid because the call carries a plain pointer to it; the owner stays in
  // scope until the block is written.
  if (Status s = resolve_style(c.object, self, block, &style); failed(s)) return s;
  LayoutCall call{grid_of(c.model, block), reverse, side, 0, 0, style.object,
                  kind == titlekind::titles ? layoutkind::header : layoutkind::footer};
  GridWriter grid(self, c, call);
  Status s = grid.prepare();
  // Checked before the outer layout is opened, so a block without a full grid does not leave an
  // empty full-width frame on the page. write then returns at once, or, if only one of the counts
  // is positive, acts without the surrounding layout.
  if (failed(s) || !grid.has_grid()) return failed(s) ? s : grid.write();
  Placement placement{static_cast<PageGlobals*>(genoda_data(self)->page_globals)};
  placement.raise();
  // 100 in the percent unit: the single column of the outer layout takes the whole width.
  LayoutNumber full{static_cast<double>(kFullWidthPercent), kPercentUnit, 0, nullptr};
  s = send(self, sel::layout_start, item_i32(attr::layout_origin, layoutkind::footer),
           item_i32(attr::layout_columns, 1), letter(attr::horizontal_justify, 'L'));
  // Each step runs only if those before it succeeded, yet control always reaches lower, so the
  // flag does not stay raised after a failure.
  if (!failed(s)) s = send(self, sel::region, item_ptr(attr::column_width, &full));
  if (!failed(s)) s = grid.write();
  if (!failed(s)) s = send(self, sel::layout_end);
  placement.lower();
  return s;
}

// Decides how far the climb through the parents goes: it ends at the first parent whose class name
// is neither of these.
bool is_section(const Model& m, ModelRef section) {
  const std::string name = m.text(ea::kSectionTitles, ea::kClassName, section);
  return name == "Section" || name == "ByGroupSection";
}

}  // namespace

// The headers (kind titles) or footers of the current section and every
// enclosing section: outermost first, or innermost first when reversed.
Status genoda_section_titles(Object* self, int32_t kind, int32_t reverse, int32_t side, AttributeItem* answer,
                             bool* handled) {
  *handled = false;
  // With no report client or no current section the function succeeds with handled left false.
  // Once a section is found handled is true, even if no block turns up or a later step fails.
  Client c = client_of();
  if (!c.object) return 0;
  AttributeItem innermost = item_of(0, ty::v64);
  if (failed(send(c.object, sel::get_section, innermost)) || !innermost.v.ptr) return 0;
  *handled = true;
  LocalFrame outer(c.object, true);
  if (failed(outer.status)) return outer.status;
  const Model& m = c.model;
  const int32_t entry = kind == titlekind::titles ? ea::kHeader : ea::kFooter;
  std::vector<ModelRef> blocks;
  // Climbs from the innermost section outwards; a section without a block of this kind is skipped
  // but its parents are still visited. For A enclosing B enclosing C the list is C, B, A.
  for (ModelRef section = innermost.v.ptr; section;) {
    if (ModelRef block = m.ref(ea::kSectionTitles, entry, section)) blocks.push_back(block);
    ModelRef parent = m.ref(ea::kSectionTitles, ea::kParent, section);
    section = parent && is_section(m, parent) ? parent : nullptr;
  }
  // The list was gathered innermost first, so the normal order needs the turn: C, B, A becomes A,
  // B, C. A reversed request uses it as gathered.
  if (!reverse) std::reverse(blocks.begin(), blocks.end());
  for (ModelRef block : blocks)
    if (Status s = render_block(self, c, block, kind, reverse, side); failed(s)) return s;
  // Reached only when every block was written, or when there were none; a failure leaves the
  // caller's answer untouched.
  if (answer) answer_i32(*answer, 1);
  return 0;
}
