// The printer's placement of objects (placement.h).
#include "destinations/printer/pages/placement.h"

#include <algorithm>
#include <cmath>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/pages/doc_data.h"
#include "destinations/printer/pages/outline.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/region_layout.h"
#include "host/core/pools.h"

namespace {
constexpr int32_t kNeverMoves = 0x7FFFFFFF;
constexpr int32_t kWeightCap = 1000;
constexpr int32_t kCaptionState = placestate::caption;

int32_t read_i32(Object* o, int16_t id, int32_t absent = 0) {
  AttributeItem it = item_i32(id, absent);
  if (failed(send(o, sel::get_attrs, it))) return absent;
  return gen_item_int(it);
}

double read_double(Object* o, int16_t id) {
  AttributeItem it = item_double(id, 0.0);
  if (failed(send(o, sel::get_attrs, it)) || it.type != ty::dbl) return 0.0;
  return it.v.d;
}

Status write_i32(Object* o, int16_t id, int32_t value) {
  const Status s = send(o, sel::set_attrs, item_i32(id, value));
  return status_is(s, st::attr_not_set) ? 0 : s;
}

Status measure(Object* o, LineBox* box) {
  AttributeItem out = item_ptr(attr::line_box_out, nullptr);
  AttributeItem kind = item_i32(attr::measure_kind, 1);
  const Status s = send(o, sel::measure, out, kind);
  if (failed(s)) return s;
  *box = out.type == ty::pointer && out.v.ptr ? *static_cast<const LineBox*>(out.v.ptr) : LineBox{};
  return 0;
}

int32_t height_of(const LineBox& b) { return b.w[lbox::ascent] + b.w[lbox::depth]; }

int32_t bottom_of(const PsoLevel& l, const MinipageRecord& m) { return pso_usable_bottom(l, m); }

// The object goes onto the level's list, told where it stands.
Status commit(Object* doc, PsoLevel& l, MinipageRecord& m, Object* f, int32_t y, int32_t placed_at) {
  Status s = write_i32(f, attr::placed_cursor, placed_at);
  if (!failed(s)) s = write_i32(f, attr::layout_y, y);
  if (!failed(s)) s = write_i32(f, attr::row_positioned, m.sequence);
  if (failed(s)) return s;
  send(f, sel::set_attrs, item_double(attr::extra_lines, 0.0));
  GenObjects* list = pso_level_objects(doc);
  if (!list || add_gen_obj(list, f) == 0) return st::out_of_memory;
  ++l.placed;
  PsoDocData* d = pso_doc(doc);
  if (d->broke_for == f) d->broke_for = nullptr;
  return 0;
}

// The lowest a drawing may reach on the current level: the sheet's edge on
// the page, the region's own bottom above it.
int32_t sheet_bottom(const PageGlobals* g, const MinipageRecord& m) {
  return m.height + (g->minipage_depth == 0 ? std::max(0, g->margins[3]) : 0);
}

// An object taller than what is left of a page is drawn at once; when it has
// more to draw, the page ends and it is placed again on the next.
Status render_at_once(Object* doc, Object* f, bool* again) {
  Status s = pso_render_page(doc, 0);
  if (failed(s)) return s;
  if (s != kResumePending) {
    // What follows goes below where its text ended.
    AttributeItem end = item_i32(attr::drawn_bottom, 0);
    if (!failed(send(f, sel::get_attrs, end)) && gen_item_int(end) > 0) {
      PsoDocData* d = pso_doc(doc);
      pso_level(d).cursor = gen_item_int(end);
    }
  } else {
    send(f, sel::bind);
    s = pso_empty_page(doc);
    if (!failed(s)) s = pso_render_page(doc, renderflag::final);
    if (!failed(s)) s = pso_request_page(doc);
    *again = !failed(s);
    if (failed(s)) send(f, sel::release);  // the reference taken above
    return failed(s) ? s : 0;
  }
  return pso_empty_page(doc);
}

// What place_ works with for the object it places.
struct Placing {
  Object* f;
  int32_t flags;
  LineBox box{};
  int32_t line;
  bool tall = false;
  bool caption = false;
  bool owned = true;  // f is neither on a list nor given back yet
  ContentsNode* toc = nullptr;  // the contents entry current when f was handed over
};

Status place_bottom(Object* doc, PsoDocData* d, Placing& p, double space) {
  PsoLevel& l = pso_level(d);
  MinipageRecord& m = *current_minipage(d->globals);
  if (l.bottom_cursor <= 0) l.bottom_cursor = m.height;
  const int32_t gap = static_cast<int32_t>(std::floor(space * p.line + 0.5));
  l.bottom_cursor -= gap + height_of(p.box);
  const int32_t y = l.bottom_cursor + p.box.w[lbox::ascent];
  l.usable_bottom = l.bottom_cursor - (p.line / 6);
  if (l.bottom_cursor < -std::max(0, d->globals->margins[1])) pso_warn_off_sheet(doc);
  const Status s = commit(doc, l, m, p.f, y, l.bottom_cursor);
  p.owned = failed(s);
  return s;
}

// Places f for good, or says it does not fit.
Status place_top(Object* doc, PsoDocData* d, Placing& p, double space, bool* fits) {
  // The page number and date waiting for the page's first object: on its
  // line, or on a line of their own above it.
  bool beside = false;
  Status s = pso_hooks(d).marks_beside(doc, p.f, p.box, &beside);
  if (failed(s)) return s;
  PsoLevel& l = pso_level(d);
  MinipageRecord& m = *current_minipage(d->globals);
  const int32_t gap = static_cast<int32_t>(std::floor(space * p.line + 0.5));
  const int32_t cursor = l.cursor + gap;
  const FontData* font = static_cast<const FontData*>(d->globals->default_font);
  const int32_t leading = space == 0.0 && l.has_edge && font ? get_leading(font, &l.edge, &p.box) : 0;
  const int32_t y = cursor + leading + p.box.w[lbox::ascent];
  const int32_t bottom = y + p.box.w[lbox::depth];
  const bool first = l.placed == 0;
  const int32_t usable = bottom_of(l, m) - pso_footnote_reserve(doc);
  *fits = first || bottom <= usable || d->extended_done;
  // A tall object that can be split is placed while the page is still mostly free.
  if (!*fits && p.tall && cursor < l.initial_height) *fits = true;
  if (!*fits) return 0;
  // What cannot be split and still reaches past the sheet is drawn there, but
  // not unseen.
  if (bottom > sheet_bottom(d->globals, m) && (p.caption || !p.tall)) pso_warn_off_sheet(doc);
  if (p.flags & placeflag::right_edge) {
    send(p.f, sel::set_attrs, item_i32(attr::layout_x, m.width - p.box.w[lbox::width]));
    send(p.f, sel::set_attrs, item_i32(attr::x_given, 1));
  }
  l.cursor = bottom;
  l.edge = p.box;
  l.has_edge = 1;
  s = commit(doc, l, m, p.f, y, cursor);
  p.owned = failed(s);
  if (!failed(s) && beside) s = pso_hooks(d).marks_at(doc, y);
  if (!failed(s)) d->extended_done = 0;  // the extension holds its object: what follows must fit
  if (!failed(s) && !p.caption) s = pso_place_toc(doc, p.toc, p.box, first, y);
  return s;
}

Status place_again(Object* doc, Object* f, int32_t flags, Object* next, int32_t next_flags) {
  Status s = pso_place(doc, f, flags);
  if (failed(s)) return s;
  return next ? pso_place(doc, next, next_flags) : pso_place(doc, nullptr, 0);
}

// Steps of place_ for the object that was pending. `handed` says the next
// object was placed here too (after a page break), so it is not pending.
Status place_pending(Object* doc, PsoDocData* d, Placing& p, Object* next, int32_t next_flags, bool* handed) {
  PsoLevel& l = pso_level(d);
  MinipageRecord& m = *current_minipage(d->globals);
  const double space = read_double(p.f, attr::extra_lines);
  Status s = measure(p.f, &p.box);
  if (failed(s)) return s;
  if (p.box.w[lbox::width] == 0 && l.real_items <= 0 && p.box.w[lbox::depth] >= 1) {
    if (l.real_items != -2) {  // space at the top of a page is dropped
      p.owned = false;
      return send(p.f, sel::release);
    }
    pso_set_real_items(doc, -1);
  } else if (p.box.w[lbox::width] != 0) {
    if (l.real_items <= 0 && !l.first_real_set) {
      write_i32(p.f, attr::remeasure_cells, 1);
      l.first_real_set = 1;
      l.saved_cursor = l.cursor;
    }
    pso_set_real_items(doc, std::max(1, l.real_items + 1));
  }
  const int32_t h = height_of(p.box);
  const int32_t quarter = std::max(m.height / 4, p.box.w[lbox::tallest]);
  // Tall: drawn at once, so that what does not fit goes on on the next page.
  p.tall = (h > quarter || 2 * h > 17 * p.line) && !p.caption;
  if (p.flags & placeflag::bottom) return place_bottom(doc, d, p, space);
  bool fits = false;
  s = place_top(doc, d, p, space, &fits);
  if (failed(s)) return s;
  const int32_t kept = d->placement_state;
  if (fits) {
    if (!p.tall) return 0;
    bool again = false;
    s = render_at_once(doc, p.f, &again);
    if (failed(s) || !again) return s;
    *handed = true;
    p.owned = false;
    d->placement_state = placestate::continued;
    pso_level(d).pending = nullptr;
    s = place_again(doc, p.f, p.flags, next, next_flags);
    d->placement_state = kept;
    return s;
  }
  // It does not fit: the next page, then this object and the next again. An
  // object that does not fit on the page begun for it either goes on the
  // page's extension, where nothing stands before it.
  if (d->broke_for == p.f && !d->extended_done) {
    d->broke_for = nullptr;
    s = pso_hooks(d).extended_page(doc);
  } else {
    d->broke_for = p.f;
    s = send(doc, sel::implicit_newpage, item_i32(attr::access, 0));
  }
  if (failed(s)) return s;
  *handed = true;
  p.owned = false;
  d->placement_state = placestate::again;
  s = place_again(doc, p.f, p.flags, next, next_flags);
  d->placement_state = kept;
  return s;
}

bool is_caption(Object* o) { return read_i32(o, attr::placed_state) == kCaptionState; }
}  // namespace

GenObjects* pso_level_objects(Object* doc) {
  PageGlobals* g = pso_doc(doc)->globals;
  MinipageRecord& m = *current_minipage(g);
  if (!m.objects) {
    auto* list = static_cast<GenObjects*>(pool_alloc(g->pool, sizeof(GenObjects)));
    if (!list) return nullptr;
    init_gen_objs(list, kMinipageCapacity, g->pool);
    m.objects = list;
  }
  return m.objects;
}

int32_t pso_line_height(Object* doc) {
  const PageGlobals* g = pso_doc(doc)->globals;
  const FontData* font = g ? static_cast<const FontData*>(g->default_font) : nullptr;
  return font && font->line_height > 0 ? font->line_height : (g ? std::max(1, g->res_y / 6) : 1);
}

void pso_set_real_items(Object* doc, int32_t count) {
  PsoDocData* d = pso_doc(doc);
  pso_level(d).real_items = count;
  if (count <= 0) return;
  d->page_has_content = 1;
  for (int32_t k = 0; k <= d->globals->minipage_depth; ++k)
    if (d->levels[k].real_items <= 0) d->levels[k].real_items = count;
}

Status pso_request_page(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (Object* adapter = d->adapter)
    return send(adapter, sel::new_page, item_i32(attr::break_request, 1),
                item_i32(attr::page_break_guard, d->page_break_guard));
  Status s = send(doc, sel::start_page);
  if (!failed(s)) s = send(doc, sel::page_started, item_i32(attr::page_decorations, 1));
  if (!failed(s)) s = send(doc, sel::page_started);
  return s;
}

Status pso_release_level(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PsoLevel& l = pso_level(d);
  if (l.pending) send(l.pending, sel::release);
  l.pending = nullptr;
  for (Object*& mark : l.waiting_marks) {
    if (mark) send(mark, sel::release);
    mark = nullptr;
  }
  return pso_empty_page(doc);
}

Status pso_place(Object* doc, Object* object, int32_t flags) {
  PsoDocData* d = pso_doc(doc);
  if (!d->globals) return object ? send(object, sel::release) : 0;
  // While a layout region is open, what is placed goes into the region's cell.
  if (Object* region = pso_open_region(doc)) return object ? pso_hooks(d).region_hold(region, object) : 0;
  PsoLevel& l = pso_level(d);
  if (object) {
    if (l.page_begun) {
      const int32_t kept = d->placement_state;
      Status s = pso_request_page(doc);
      d->placement_state = kept;
      if (failed(s)) return s;
    }
    Status s = write_i32(object, attr::placed_state, d->placement_state);
    if (!failed(s) && !(flags & placeflag::leading_alone) && l.carried_kind) {
      s = send(object, sel::set_attrs, item_double(attr::extra_lines, l.carried_space));
      if (status_is(s, st::attr_not_set)) s = 0;
      l.carried_space = 0.0;
      l.carried_kind = 0;
    }
    if (failed(s)) return s;
  }
  PsoLevel& now = pso_level(d);  // a page request may have changed the level
  Placing p{now.pending, now.pending_flags, LineBox{}, pso_line_height(doc)};
  p.toc = now.pending_toc;
  now.pending = nullptr;
  if (!p.f) {
    now.pending = object;
    now.pending_flags = flags;
    now.pending_toc = d->last_added;
    return 0;
  }
  if (!object && (flags & placeflag::final_flush)) {
    const int32_t weight = read_i32(p.f, attr::keep_with);
    if (weight != kNeverMoves) write_i32(p.f, attr::keep_with, 0);
  }
  p.caption = is_caption(p.f);
  bool handed = false;
  const Status s = place_pending(doc, d, p, object, flags, &handed);
  if (failed(s) && d->broke_for == p.f) d->broke_for = nullptr;
  if (failed(s) && p.owned) send(p.f, sel::release);
  if (!handed && object) {
    if (failed(s)) {
      send(object, sel::release);  // it was handed over to be placed
      return s;
    }
    PsoLevel& after = pso_level(d);
    after.pending = object;
    after.pending_flags = flags;
    after.pending_toc = d->last_added;
  }
  return s;
}

namespace {
// The trailing objects that keep with what follows them: walked from the
// last backwards while their keep weights allow a chain that long.
struct ChainWalk {
  int32_t chain = 0;
  int32_t longest = 0;
  bool stopped_at_first = false;
  int32_t first_weight = 0;
};

ChainWalk find_chain(PsoDocData* d, const PsoLevel& l, const MinipageRecord& m) {
  ChainWalk w;
  const int32_t n = m.objects ? m.objects->count : 0;
  const int32_t quarter = l.saved_cursor + (pso_usable_bottom(l, m) - l.saved_cursor) / 4;
  int32_t threshold = 1, smallest = INT32_MAX, second = INT32_MAX;
  bool end = false;
  (void)d;
  for (int32_t k = n - 1; k >= 0 && !end;) {
    Object* o = m.objects->items[k];
    const int32_t raw = read_i32(o, attr::keep_with);
    const bool first_real = read_i32(o, attr::remeasure_cells) != 0;
    if (first_real && w.chain == 0) {
      w.stopped_at_first = true;
      w.first_weight = raw;
      break;
    }
    const int32_t weight = std::min(raw, kWeightCap);
    if (weight < smallest) second = smallest, smallest = weight;
    else if (weight < second && weight != smallest) second = weight;
    if (weight < threshold) break;
    threshold = weight;
    if (weight >= w.chain + 1 && read_i32(o, attr::placed_cursor) >= quarter && !first_real) {
      ++w.chain;
      --k;
      continue;
    }
    w.longest = std::max(w.longest, w.chain + 1);
    w.chain = 0;
    if (threshold >= second) end = true;
    else threshold = second;
    k = n - 1;
  }
  return w;
}

// The last `chain` objects leave the page and go onto the next one.
Status carry(Object* doc, PsoDocData* d, int32_t chain) {
  PsoLevel& l = pso_level(d);
  MinipageRecord& m = *current_minipage(d->globals);
  if (!d->carried) {
    d->carried = static_cast<GenObjects*>(pool_alloc(doc->pool, sizeof(GenObjects)));
    if (!d->carried) return st::out_of_memory;
    init_gen_objs(d->carried, 8, doc->pool);
  }
  const int32_t from = m.objects->count - chain;
  const int32_t had = d->carried->count;
  for (int32_t k = from; k < m.objects->count; ++k)
    if (add_gen_obj(d->carried, m.objects->items[k]) == 0) {
      lose_gen_objs(d->carried, had, d->carried->count - had);  // they stay on the page
      return st::out_of_memory;
    }
  for (int32_t k = from; k < m.objects->count; ++k) write_i32(m.objects->items[k], attr::row_positioned, -1);
  lose_gen_objs(m.objects, from, chain);
  if (m.objects->count > 0) {
    Object* last = m.objects->items[m.objects->count - 1];
    LineBox box{};
    if (!failed(measure(last, &box))) {
      l.cursor = read_i32(last, attr::layout_y) + box.w[lbox::depth];
      l.edge = box;
    }
  }
  return 0;
}

Status place_carried(Object* doc, PsoDocData* d) {
  GenObjects* list = d->carried;
  const int32_t kept = d->placement_state;
  d->placement_state = placestate::again;
  Status s = 0;
  while (list && list->count > 0 && !failed(s)) {
    Object* o = list->items[0];
    lose_gen_objs(list, 0, 1);
    s = is_caption(o) ? send(o, sel::release) : pso_place(doc, o, 0);
  }
  d->placement_state = kept;
  return s;
}

Status implicit_newpage(Object* doc, PsoDocData* d, int32_t arg) {
  PsoLevel& l = pso_level(d);
  MinipageRecord& m = *current_minipage(d->globals);
  if (l.real_items <= 0) return 0;
  ChainWalk w;
  if (!(arg & breakarg::carry_none) && m.objects && m.objects->count > 0) w = find_chain(d, l, m);
  if ((arg & breakarg::carry_last) && w.chain == 0 && w.longest > 0) w.chain = 1;
  // The page's first object, last on it, keeps with what follows as strongly
  // as a weight can say: what follows goes on this page's extension, under
  // the same page number, instead of on the next page.
  if (w.chain == 0 && w.stopped_at_first && w.first_weight == kWeightCap && !d->extended_done)
    return pso_hooks(d).extended_page(doc);
  if (arg & breakarg::guard) d->page_break_guard = 1;
  Status s = w.chain > 0 ? carry(doc, d, w.chain) : 0;
  if (!failed(s)) s = pso_request_page(doc);
  d->page_break_guard = 0;
  if (!failed(s) && w.chain > 0) s = place_carried(doc, d);
  return s;
}
}  // namespace

Status psodoc_implicit_newpage(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                               AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  const int32_t arg = gen_int_of(count, items, attr::access, 0);
  d->implicit_running = 1;
  pso_level(d).pending = nullptr;
  const Status s = implicit_newpage(self, d, arg);
  d->implicit_running = 0;
  return gen_frame(&d->failed, s);
}
