// The printer's region layouts (region_layout.h).
#include "destinations/printer/pages/region_layout.h"

#include <algorithm>
#include <cmath>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/layout/layout_level.h"
#include "destinations/printer/pages/columns.h"
#include "destinations/printer/pages/doc_data.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/placement.h"

namespace {
const LayoutLevel* generic_level(Object* doc) {
  const LayoutStack* ls = gendoc_layouts(gendoc_data(doc));
  return ls && ls->level > 0 ? &ls->levels[ls->level] : nullptr;
}

PsoRegionBox* box_of(PsoDocData* d) {
  const int32_t k = d->layout_depth;
  return k > 0 && k <= kPsoLayoutLevels ? &d->region_boxes[k] : nullptr;
}

// The space the page carries before its next object, in device units.
int64_t carried_units(Object* doc, const PsoLevel& l) {
  const double u = l.carried_space * pso_line_height(doc);
  if (std::isnan(u) || u >= 2147483647.0) return 2147483647;
  return std::max<int64_t>(0, static_cast<int64_t>(u));
}

// What the current region has left below its cursor and the carried space.
int64_t room_left(Object* doc, PsoDocData* d, int64_t* carried) {
  const PsoLevel& l = pso_level(d);
  *carried = carried_units(doc, l);
  return int64_t{pso_usable_bottom(l, *current_minipage(d->globals))} - pso_footnote_reserve(doc) - l.cursor - *carried;
}

int32_t clamp_to(int64_t v, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, low, std::max(low, high)));
}

// Where a region stands along one side of the area: its size the asked one
// cut to the area (the rest of the area from its position when it asks none),
// its position moved back so that all of it is inside the area.
void fit_side(int32_t asked_at, int32_t asked_size, int32_t room, int32_t* at, int32_t* size) {
  const int32_t from = std::max(0, asked_at);
  *size = asked_size > 0 ? std::min(asked_size, room) : from < room ? room - from : room;
  *size = std::max(1, *size);
  *at = std::max(0, std::min(from, room - *size));
}

// Pushes a page region of the area at its place in the area (fit_side).
Status push_region(Object* doc, PsoDocData* d, PsoRegionBox* box, const int32_t (&asked)[4]) {
  PageGlobals* g = d->globals;
  const MinipageRecord& area = g->minipages[box->depth];
  int32_t x = 0, y = 0, w = 0, h = 0;
  fit_side(asked[0], asked[2], area.width, &x, &w);
  fit_side(asked[1], asked[3], area.height, &y, &h);
  const int32_t flags = g->minipage_depth > box->depth ? mpflag::same_level : 0;
  const Status s = push_minipage(g, doc, flags, x, y, w, h, nullptr);
  if (failed(s)) return s;
  pso_clear_pushed_level(doc, area.top - g->minipages[0].top + y, h);
  box->region[0] = x, box->region[1] = y, box->region[2] = w, box->region[3] = h;
  box->region_open = 1;
  return 0;
}

// The layout's area below the cursor, a new page first when the layout's
// height does not fit on what is left of this one.
Status push_area(Object* doc, PsoDocData* d, PsoRegionBox* box, int32_t width, int32_t height) {
  int64_t carried = 0;
  int64_t room = room_left(doc, d, &carried);
  const PsoLevel& here = pso_level(d);
  if (height > 0 && room < height && (here.cursor > 0 || here.placed > 0)) {
    const Status s = pso_request_page(doc);
    if (failed(s)) return s;
    room = room_left(doc, d, &carried);
  }
  PageGlobals* g = d->globals;
  PsoLevel& page = pso_level(d);
  const int32_t full_width = current_minipage(g)->width;
  const int32_t w = std::max(1, width > 0 ? std::min(width, full_width) : full_width);
  const int32_t h = clamp_to(height > 0 ? std::min<int64_t>(height, room) : room, 1, 2147483647);
  const int32_t top = clamp_to(page.cursor + carried, 0, 2147483647);
  page.carried_space = 0.0;
  page.carried_kind = 0;
  const Status s = push_minipage(g, doc, 0, kMinipageParent, top, w, h, nullptr);
  if (failed(s)) return s;
  pso_clear_pushed_level(doc, current_minipage(g)->top - g->minipages[0].top, h);
  *box = PsoRegionBox{};
  box->open = 1;
  box->depth = g->minipage_depth;
  box->width = w, box->height = h;
  return 0;
}

// The region's objects drawn and let go; the region stays pushed.
Status draw_region(Object* doc) {
  Status s = pso_place(doc, nullptr, 0);
  if (!failed(s)) s = pso_render_page(doc, renderflag::final);
  if (s == kResumePending) s = 0;
  const Status released = pso_release_level(doc);
  return failed(s) ? s : released;
}

// The level above the area popped down to the area.
Status pop_to(Object* doc, PsoDocData* d, int32_t depth) {
  PageGlobals* g = d->globals;
  Status s = 0;
  while (g->minipage_depth > depth && !failed(s)) {
    s = draw_region(doc);
    if (!failed(s)) s = pop_minipage(g, doc, mpflag::release);
  }
  return s;
}
}  // namespace

bool pso_is_region_layout(Object* doc) {
  const LayoutLevel* l = generic_level(doc);
  return l && l->absolute && pso_doc(doc)->globals && !pso_open_region(doc);
}

bool pso_in_region_layout(Object* doc) {
  PsoRegionBox* box = box_of(pso_doc(doc));
  return box && box->open;
}

Status pso_region_layout_start(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PsoRegionBox* box = box_of(d);
  const LayoutLevel* l = generic_level(doc);
  if (!box || !l) return 0;
  const PsoRegionBox kept = *box;
  const bool resume = kept.suspended != 0;
  Status s = push_area(doc, d, box, resume ? kept.width : l->width, resume ? kept.height : l->height);
  if (failed(s)) return s;
  const int32_t whole[4] = {0, 0, 0, 0};
  return push_region(doc, d, box, resume && kept.region_open ? kept.region : whole);
}

Status pso_region_layout_leave(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PsoRegionBox* box = box_of(d);
  if (!box || !box->open || !box->region_open) return 0;
  box->region_open = 0;
  return draw_region(doc);
}

Status pso_region_layout_enter(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PsoRegionBox* box = box_of(d);
  const LayoutLevel* l = generic_level(doc);
  if (!box || !box->open || !l) return 0;
  // Whatever was pushed above the region and is still open goes first.
  Status s = pop_to(doc, d, box->depth + 1);
  if (failed(s)) return s;
  const int32_t at[4] = {l->region_x, l->region_y, l->region_width, l->region_height};
  return push_region(doc, d, box, at);
}

Status pso_region_layout_end(Object* doc, bool suspend) {
  PsoDocData* d = pso_doc(doc);
  PsoRegionBox* box = box_of(d);
  if (!box || !box->open) return 0;
  PageGlobals* g = d->globals;
  Status s = pop_to(doc, d, box->depth);
  if (failed(s)) return s;
  // The area counts as drawn whole: the page goes on below it.
  MinipageRecord& area = *current_minipage(g);
  const int32_t bottom = area.top - g->minipages[box->depth - 1].top + area.height;
  area.min_x = std::min(area.min_x, area.left);
  area.max_x = std::max(area.max_x, area.left + area.width);
  area.min_y = std::min(area.min_y, area.top);
  area.max_y = std::max(area.max_y, area.top + area.height);
  s = pop_to(doc, d, box->depth - 1);
  if (failed(s)) return s;
  PsoLevel& below = pso_level(d);
  below.cursor = std::max(below.cursor, bottom);
  ++below.placed;
  pso_set_real_items(doc, std::max(1, below.real_items));
  const PsoRegionBox kept = *box;
  *box = PsoRegionBox{};
  if (suspend) {
    *box = kept;
    box->open = 0;
    box->suspended = 1;
  }
  return 0;
}

namespace {
// The innermost open layout with an open region: a layout nested in a region
// (and its table, while that layout ends) goes into the region around it.
int32_t region_depth(const PsoDocData* d) {
  for (int32_t k = std::min(d->layout_depth, kPsoLayoutLevels); k > 0; --k)
    if (d->region_cells[k]) return k;
  return 0;
}
}  // namespace

Object* pso_open_region(Object* doc) {
  const PsoDocData* d = pso_doc(doc);
  const int32_t k = region_depth(d);
  return k > 0 ? d->region_cells[k] : nullptr;
}

int32_t pso_open_region_depth(Object* doc) { return region_depth(pso_doc(doc)); }

bool pso_table_in_region(Object* doc) {
  const PsoDocData* d = pso_doc(doc);
  const int32_t k = region_depth(d);
  return k > 0 && d->table && d->table == d->region_tables[k];
}
