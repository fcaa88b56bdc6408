// A layout region's cell as a container of placed objects (region_cell.h).
#include "destinations/printer/tables/region_cell.h"

#include <algorithm>
#include <climits>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/table_section.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/layout/layout_level.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/tables/table.h"
#include "destinations/printer/tables/tcell.h"
#include "host/core/pools.h"

namespace {
constexpr int32_t kFirstCapacity = 8;
// Drawn inside the region, an object may reach as low as the stack is tall:
// the box was measured to hold all of it.
constexpr int32_t kNoBottom = INT32_MAX / 4;

GenObjects* held(Object* cell) { return pso_cell(cell)->held; }

Status measure_one(Object* o, LineBox* box) {
  AttributeItem out = item_ptr(attr::line_box_out, nullptr);
  const Status s = send(o, sel::measure, out, item_i32(attr::measure_kind, 1));
  if (failed(s)) return s;
  *box = out.type == ty::pointer && out.v.ptr ? *static_cast<const LineBox*>(out.v.ptr) : LineBox{};
  return 0;
}

// The gap between two objects of a region: a line, as between two outputs on a page.
int32_t gap_of(Object* cell) {
  PageGlobals* g = gencell_data(cell)->globals;
  return g && g->document ? pso_line_height(g->document) : 0;
}

// Walks the stack: each object with its box and the top it stands at.
template <class Each>
Status walk(Object* cell, Each each) {
  GenObjects* list = held(cell);
  const int32_t gap = gap_of(cell);
  int64_t top = 0;
  for (int32_t k = 0; list && k < list->count; ++k) {
    LineBox box{};
    Status s = measure_one(list->items[k], &box);
    if (failed(s)) return s;
    if (k > 0) top += gap;
    s = each(list->items[k], box, static_cast<int32_t>(std::min<int64_t>(top, kNoBottom)));
    if (failed(s)) return s;
    top += int64_t{box.w[lbox::ascent]} + box.w[lbox::depth];
  }
  return 0;
}

// A held table is drawn whole from its first row each time the region is drawn.
void from_the_top(Object* o) {
  if (!pso_is_table(o)) return;
  PsoTableData* t = pso_table(o);
  t->stacked = t->panel = t->chunk_start = t->chunk_rows = t->starved = t->row_goes_on = 0;
  t->placed_before = 0;
}

Status draw_one(Object* o, const LineBox& box, int32_t top, int32_t sequence) {
  Status s = send(o, sel::set_attrs, item_i32(attr::entire_page, sequence));
  if (status_is(s, st::attr_not_set)) s = 0;
  if (!failed(s)) s = send(o, sel::set_attrs, item_i32(attr::layout_y, top + box.w[lbox::ascent]));
  if (!failed(s) && pso_is_cell(o)) s = send(o, sel::set_attrs, item_i32(attr::layout_x, 0));
  if (failed(s)) return s;
  from_the_top(o);
  return send(o, sel::render);
}

// For the time of a drawing the cell's box is the current region.
class RegionFrame {
 public:
  RegionFrame(PageGlobals* g, PsoLevel* level, int32_t x, int32_t top, int32_t width, int32_t height)
      : m_(*current_minipage(g)), level_(level), kept_(m_), bottom_(level ? level->usable_bottom : 0) {
    m_.left += x;
    m_.top += top;
    m_.width = std::max(1, width);
    m_.height = std::max(1, height);
    if (level_) level_->usable_bottom = kNoBottom;
  }
  ~RegionFrame() {
    m_.left = kept_.left, m_.top = kept_.top, m_.width = kept_.width, m_.height = kept_.height;
    if (level_) level_->usable_bottom = bottom_;
  }
  RegionFrame(const RegionFrame&) = delete;
  RegionFrame& operator=(const RegionFrame&) = delete;

 private:
  MinipageRecord& m_;
  PsoLevel* level_;
  MinipageRecord kept_;
  int32_t bottom_;
};
}  // namespace

int32_t pso_region_width(Object* cell, int32_t available) {
  const GenCellData* c = gencell_data(cell);
  const auto* grid = static_cast<const LayoutLevel*>(c->layout_grid);
  if (!grid || grid->columns <= 0) return available;
  // Before its row gives it a column, the cell is the region the layout just placed.
  const int32_t first = c->first_column ? c->first_column->number - 1 : grid->region_column;
  const int32_t span = std::clamp(c->first_column ? c->span : grid->region_column_span, 1, grid->columns);
  const int64_t whole = grid->width > 0 ? grid->width : available;
  const int64_t gap = std::max(0, grid->spacing[1]);
  const int64_t share = std::max<int64_t>(1, (whole - gap * (grid->columns - 1)) / grid->columns);
  int64_t width = gap * (span - 1);
  for (int32_t k = first; k < first + span; ++k) {
    const bool given = grid->column_widths && k >= 0 && k < grid->columns && grid->column_widths[k] > 0;
    width += given ? grid->column_widths[k] : share;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(width, 1, INT32_MAX / 4));
}

void pso_region_mark(Object* cell) { pso_cell(cell)->region = 1; }

bool pso_is_region(Object* cell) { return pso_is_cell(cell) && pso_cell(cell)->region != 0; }

Status pso_region_hold(Object* cell, Object* object) {
  PsoCellData* p = pso_cell(cell);
  if (!p->held) {
    p->held = static_cast<GenObjects*>(pool_alloc(cell->pool, sizeof(GenObjects)));
    if (p->held) init_gen_objs(p->held, kFirstCapacity, cell->pool);
  }
  if (!p->held || add_gen_obj(p->held, object) == 0) {
    send(object, sel::release);
    return st::out_of_memory;
  }
  gencell_data(cell)->cached = 0;  // measured again as the taller stack
  // Measured now, while the region's width is the page's: what it is drawn at.
  LineBox box{};
  return measure_one(object, &box);
}

int32_t pso_region_count(Object* cell) {
  const GenObjects* list = held(cell);
  return list ? list->count : 0;
}

Status pso_region_measure(Object* cell, int32_t* width, int32_t* height) {
  *width = *height = 0;
  GenCellData* c = gencell_data(cell);
  if (!c->globals) return 0;
  // Measured as it is drawn: in a region as wide as the cell's content.
  const MinipageRecord* m = current_minipage(c->globals);
  const RegionFrame frame(c->globals, nullptr, 0, 0, c->content_width > 0 ? c->content_width : m->width, m->height);
  return walk(cell, [&](Object*, const LineBox& box, int32_t top) {
    *width = std::max(*width, box.w[lbox::width]);
    *height = static_cast<int32_t>(std::min<int64_t>(int64_t{top} + box.w[lbox::ascent] + box.w[lbox::depth], kNoBottom));
    return Status{0};
  });
}

Status pso_region_draw(Object* cell, int32_t x, int32_t top, int32_t width, int32_t height) {
  PageGlobals* g = gencell_data(cell)->globals;
  if (!g || pso_region_count(cell) == 0) return 0;
  PsoLevel* level = g->document ? &pso_doc(g->document)->levels[g->minipage_depth] : nullptr;
  const int32_t sequence = current_minipage(g)->sequence;
  const RegionFrame frame(g, level, x, top, width, height);
  return walk(cell, [&](Object* o, const LineBox& box, int32_t at) { return draw_one(o, box, at, sequence); });
}

Status pso_region_take(Object* cell, GenObjects* out) {
  GenObjects* list = held(cell);
  while (list && list->count > 0) {
    if (add_gen_obj(out, list->items[0]) == 0) return st::out_of_memory;
    lose_gen_objs(list, 0, 1);
  }
  gencell_data(cell)->cached = 0;
  return 0;
}

void pso_region_release(Object* cell) {
  PsoCellData* p = pso_cell(cell);
  GenObjects* list = p->held;
  p->held = nullptr;
  if (!list) return;
  for (int32_t k = 0; k < list->count; ++k)
    if (list->items[k]) send(list->items[k], sel::release);
  term_gen_objs(list);
  pool_free(cell->pool, list);
}
