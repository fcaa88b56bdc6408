// GENDOC.TROW: one row of a generic table. It makes its cells ("tcell" of its
// own package), forwards their events, spreads edge codes and rules over them
// and measures itself from them: the row height and every cell's vertical
// place in it. Destination packages derive their rows from it.
#include <algorithm>
#include <array>
#include <iterator>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/generic/tables/table_class.h"
#include "destinations/generic/tables/table_references.h"
#include "host/core/assert.h"
#include "host/classes/attribute_rows.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"

namespace {
constexpr int32_t kSuppressAll = 0x1c000000;  // top, bottom and rule-row suppression: no size
constexpr int32_t kCommonRuleBits = 0x1f000000;
constexpr int32_t kMeasureOffFrom = 2;
constexpr int32_t kKeptBoxes = 64;  // cells of a row whose first measure serves all three passes
constexpr int32_t kAskOwnMode = -1;  // the own-mode item of a first-pass measure, before the cell answers

void release_object(Object** field, Status* first) {
  Object* o = *field;
  *field = nullptr;
  if (!o) return;
  const Status s = send(o, sel::release);
  if (failed(s) && first && !failed(*first)) *first = s;
}

Status release_cells(GenRowData* r) {
  Status first = 0;
  for (int32_t k = 0; k < r->cell_count; ++k) release_object(&r->cells[k], &first);
  r->cell_count = 0;
  release_object(&r->cell, &first);
  return first;
}

void release_mods(Object* self, GenRowData* r) {
  for (GenRowData::ModList& list : r->mods) {
    for (int32_t k = 0; k < list.count; ++k) release_object(&list.entries[k], nullptr);
    if (list.entries) pool_free(self->pool, list.entries);
    list = GenRowData::ModList{};
  }
}

// A modification joins a list (the list holds a reference to it).
Status add_mod(Object* self, GenRowData::ModList* list, Object* entry) {
  if (!entry) return st::bad_item;
  if (list->count == list->capacity) {
    const int32_t capacity = list->capacity * 2 + 4;
    auto* grown = static_cast<Object**>(pool_alloc(self->pool, capacity * int64_t(sizeof(Object*))));
    if (!grown) return st::out_of_memory;
    std::copy(list->entries, list->entries + list->count, grown);
    if (list->entries) pool_free(self->pool, list->entries);
    list->entries = grown;
    list->capacity = capacity;
  }
  const Status s = send(entry, sel::bind);
  if (failed(s)) return s;
  YOL_ASSERT(list->count < list->capacity);
  list->entries[list->count++] = entry;
  return 0;
}

// The row's table, held weakly: a row that someone keeps after its table has
// gone (table_end released the lists, then the table was released) finds no
// table rather than a freed one.
void set_table(GenRowData* r, Object* table) {
  if (r->table.object == table) return;
  obj_ref_unlink(&r->table);
  if (table) obj_ref_link(&r->table, table);
}

Status row_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  EventItems in(count - 1, items + 1);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  GenRowData* r = genrow_data(obj);
  r->globals = static_cast<PageGlobals*>(in.ptr(attr::page_globals));
  r->section_flags = in.i64(attr::section_flags, 0);
  r->document = in.obj(attr::document);
  r->layout_table = in.i32(attr::layout_table, 0);
  r->layout_grid = in.ptr(attr::layout_grid);
  r->references = 1;
  r->cell_capacity = std::max(1, in.i32(attr::span_columns, 1));
  r->cells = static_cast<Object**>(pool_alloc(obj->pool, r->cell_capacity * int64_t(sizeof(Object*))));
  if (!r->cells) {
    trace.cancel();
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  return s;
}

Status row_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    GenRowData* r = genrow_data(self);
    release_cells(r);
    release_mods(self, r);
    release_object(&r->environment, nullptr);
    set_table(r, nullptr);
    if (r->cells) pool_free(self->pool, r->cells);
    r->cells = nullptr;
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status row_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  release_object(&r->environment, nullptr);
  const auto in = ev::read<ev::row_start>(count, items);
  if (failed(in.status)) return in.status;
  r->row_number = in.row_number.i32(0);
  const std::string_view rule = in.control_column.text();
  r->rule_char = rule.empty() ? 0 : rule[0];
  set_table(r, in.table.obj());
  r->keep = in.keep_with.i32(0);
  r->bits = in.row_edges.i32(0);
  r->section = in.table_section.i32(section::body);
  r->row_kind = in.row_kind.i32(0);
  r->no_measure = in.no_measure.i32(0);
  r->fixed_height = in.fixed_height.i32(0);
  r->largest_span = r->single = r->largest_value = r->overfull = 0;
  r->measured = {};
  r->split_cached = 0;
  r->positioned = 0;
  r->style = nullptr;
  if (Object* env = in.cell_environment.obj()) {
    AttributeItem record = item_of(attr::resolved, 0);
    const Status s = send(env, sel::get_attrs, record);
    if (failed(s)) return s;
    r->style = record.p.items;
    send(env, sel::bind);
    r->environment = env;
  }
  if (r->section_flags & secflag::cell_objects) release_object(&r->cell, nullptr);
  return 0;
}

Status row_cell_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  CellRecord local;
  CellRecord& rec = CellRecord::received(local, count, items);
  if (failed(rec.in.status)) return rec.in.status;
  const bool no_column = static_cast<bool>(rec.in.no_column);
  if (!r->cell || (r->section_flags & secflag::cell_objects)) {
    release_object(&r->cell, nullptr);
    AttributeItem made[6] = {item_obj(attr::document, r->document), item_i32(attr::layout_table, r->layout_table),
                             item_ptr(attr::layout_grid, r->layout_grid), item_ptr(attr::page_globals, r->globals),
                             item_ptr(attr::pool, self->pool), gen_continue(count, items)};
    const Status s = host_new_inst(self->cls->layout->package, "tcell", &r->cell, nullptr, 6, made);
    if (failed(s)) return s;
  }
  AttributeItem sent[] = {item_i32(attr::cell_row_number, r->row_number), CellRecord::carrier(),
                          gen_continue(count, items)};
  const CellOuts outs = rec.outs(count, items);
  rec.hand_on(sent, 0);
  Status s = send(r->cell, sel::cell_start, std::span(sent));
  if (failed(s)) return s;
  outs.each([r](AttributeItem& it) {
    if (it.id == attr::result_object) answer_obj(it, r->cell);
    // The table reads it here rather than asking for it after every cell.
    if (it.id == attr::largest_row_span) answer_i32(it, r->largest_span);
  });
  // No edge codes to add: the cell's edges stay as its start left them.
  if (no_column || r->bits == 0) return 0;
  return send(r->cell, sel::set_edges, item_i32(0, r->bits));
}

Status row_cell_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  if (!r->cell) return 0;
  Status s = wobmth(r->cell, nullptr, sel::cell_end, count, items);
  if (failed(s) || ev::read<ev::cell_end>(count, items).no_column) return s;
  if (!(r->section_flags & secflag::collecting)) return 0;
  s = genrow_room_for_cell(self);
  if (failed(s)) return s;
  YOL_ASSERT(r->cell_count < r->cell_capacity);  // genrow_room_for_cell made room
  r->cells[r->cell_count++] = r->cell;  // the list takes the row's reference
  r->cell = nullptr;
  return 0;
}

// Edge codes: added, or removed with 862; 2357 keeps page edges only; 2360
// reaches the identifier cells and leaves the row's own bits.
Status row_set_edges(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  EventItems in(count, items);
  if (in.empty()) return st::bad_item;
  int32_t e = item_int(in[0]);
  const bool remove = in.i32(attr::edge_value, 0) != 0;
  if (in.i32(attr::page_edges_only, 0)) {
    if (!(r->bits & edge::page_top)) e &= ~edge::top;
    if (!(r->bits & edge::page_bottom)) e &= ~edge::bottom;
  }
  if (!remove) {
    if ((e & edge::page_top) && (r->bits & edge::top)) e &= ~(edge::page_top | edge::top);
    if ((e & edge::page_bottom) && (r->bits & edge::bottom)) e &= ~(edge::page_bottom | edge::bottom);
  }
  in[0] = item_i32(in[0].id, e);
  int32_t received = 1;
  Status s = 0;
  const bool identifiers = in.i32(attr::identifier_cells, 0) != 0;
  int32_t reach = r->cell_count;
  if (identifiers) {
    AttributeItem k = item_i32(attr::repeat_columns, 1);
    if (r->table.object) send(r->table.object, sel::get_attrs, k);
    reach = std::min(item_int(k), r->cell_count);
    received = reach == r->cell_count ? 1 : 0;
  }
  for (int32_t k = 0; k < reach && !failed(s); ++k) s = wobmth(r->cells[k], nullptr, sel::set_edges, count, items);
  if (!identifiers && !failed(s) && r->cell && r->cell_count == 0)
    s = wobmth(r->cell, nullptr, sel::set_edges, count, items);
  if (!identifiers) {
    const int32_t bits = remove ? r->bits & ~e : r->bits | e;
    if (bits != r->bits) r->bits = bits | edge::changed;
  }
  for (AttributeItem& it : in) {
    if (it.id == attr::all_received) answer_i32(it, received);
    if (it.id == attr::edges_done) answer_i32(it, 1);
  }
  return s;
}

int32_t rules_setting(const GenRowData* r) { return r->style ? gen_slot_int(r->style[envslot::rules_word]) : 0; }

Status row_set_rules(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  EventItems in(count, items);
  const int32_t t = in.i32(attr::rule_factor, 0);
  if (r->cell_count == 0) {
    r->bits |= kCommonRuleBits;
  } else {
    // Made once for all the cells: a cell's set_rules writes only its out
    // item, set afresh for each.
    AttributeItem sent[4] = {item_i32(attr::rule_factor, t), item_i32(attr::table_section, r->section),
                             item_i32(attr::widths_only, in.i32(attr::widths_only, 0)),
                             item_ptr(attr::line_box_out, nullptr)};
    int32_t common = kCommonRuleBits;
    for (int32_t k = 0; k < r->cell_count; ++k) {
      sent[3] = item_ptr(attr::line_box_out, nullptr);
      const Status s = send(r->cells[k], sel::set_rules, std::span(sent, 4));
      if (failed(s)) return s;
      const auto* bits = static_cast<const int32_t*>(sent[3].v.ptr);
      common &= bits ? *bits : 0;
    }
    r->bits = (r->bits & ~kCommonRuleBits) | common;
  }
  r->rule_sides = get_rules(r->bits, rules_setting(r), t);
  for (AttributeItem& it : in)
    if (it.id == attr::line_box_out) answer_ptr(it, r->measured.data());
  return 0;
}

// A cell's measured block at a mode. With `own`, the cell is asked to keep
// its own mode (measured at -1, or at the row's mode when that is negative)
// and *own says whether it did; a cell that does not answer keeps none.
// The items are made once for a pass over the cells: a cell's measure writes
// only its out items, and each call sets those afresh.
class CellMeasure {
 public:
  CellMeasure(const GenRowData* r, int32_t mode, int32_t t)
      : sent_{item_ptr(attr::line_box_out, nullptr), item_i32(attr::measure_kind, 0),
              item_i32(attr::table_section, r->section), item_i32(attr::layout_mode, mode),
              item_i32(attr::rule_factor, t), item_i32(attr::cell_row_number, r->row_number),
              item_i32(attr::overfull, 0), item_i32(attr::own_mode, kAskOwnMode)} {}

  Status operator()(GenRowData* r, Object* cell, const LineBox** box, bool* own = nullptr) {
    sent_[kBox] = item_ptr(attr::line_box_out, nullptr);
    sent_[kOverfull] = item_i32(attr::overfull, 0);
    sent_[kOwn] = item_i32(attr::own_mode, kAskOwnMode);
    const Status s = send(cell, sel::measure, std::span(sent_, own ? kOwn + 1 : kOwn));
    if (failed(s)) return s;
    *box = static_cast<const LineBox*>(sent_[kBox].v.ptr);
    if (item_int(sent_[kOverfull])) r->overfull = 1;
    if (own) *own = item_int(sent_[kOwn]) == 1;
    return *box ? 0 : st::bad_item;
  }

 private:
  static constexpr int32_t kBox = 0, kOverfull = 6, kOwn = 7;
  AttributeItem sent_[kOwn + 1];
};

char justification(const AttributeItem* style) {
  return style ? gen_slot_letter(style[envslot::vertical]) : 0;
}
bool centred(char j) { return j == 'C' || j == 'c' || j == 'M' || j == 'm'; }
bool bottom(char j) { return j == 'B' || j == 'b'; }

// What a new measure forgets: the measured size when the mode asks afresh
// (-2 keeps the previous height as the least, *from_previous), or when the
// page's columns or the cells changed.
void forget_measure(GenRowData* r, const EventItems& in, int32_t mode, bool* from_previous) {
  const bool has_mode = in.has(attr::layout_mode);
  *from_previous = false;
  if (mode > 1 || (has_mode && mode < 0)) {
    r->measured = {};
    r->split_cached = 0;
    *from_previous = mode == -2;
  } else if (!has_mode && ((r->globals && r->globals->fewer_page_columns) || r->remeasure)) {
    r->measured = {};
    r->split_cached = 0;
  }
}

// A measure of the widths alone: each cell asked once, nothing placed.
Status measure_widths(GenRowData* r, int32_t mode) {
  Status s = 0;
  for (int32_t k = 0; k < r->cell_count && !failed(s); ++k) {
    AttributeItem sent[6] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::measure_kind, 0),
                             item_i32(attr::layout_mode, mode), item_i32(attr::widths_only, 1),
                             item_i32(attr::table_section, r->section), item_i32(attr::overfull, 0)};
    s = send(r->cells[k], sel::measure, std::span(sent, 6));
    if (!failed(s) && item_int(sent[5])) r->overfull = 1;
  }
  return s;
}

// The three passes over a row's cells and what they carry from one to the
// next. A cell measured in the first pass at the mode of the later passes
// answers them with the same record: it is kept rather than asked again.
class RowPasses {
 public:
  RowPasses(GenRowData* r, int32_t mode, int32_t t)
      : r_(r),
        mode_(mode),
        pass_mode_(std::max(mode, 0)),
        first_measure_(r, mode, t),
        pass_measure_(r, pass_mode_, t) {}

  // First pass: H (the largest height below the first baseline's line) and F.
  Status heights() {
    for (int32_t k = 0; k < r_->cell_count; ++k) {
      if (r_->remeasure) send(r_->cells[k], sel::set_attrs, item_i32(attr::remeasure_cells, 1));
      // A cell that keeps its own mode is measured at -1 (or the row's negative
      // mode): the cell knows, and says so in its answer.
      const LineBox* box = nullptr;
      bool keeps_mode = false;
      const Status s = first_measure_(r_, r_->cells[k], &box, &keeps_mode);
      if (failed(s)) return s;
      if (k < kKeptBoxes && !keeps_mode && mode_ == pass_mode_) kept_[k] = box;
      const int32_t a = box->w[lbox::ascent], b = box->w[lbox::depth];
      h_ = std::max(h_, a + b - box->w[lbox::last_baseline]);
      f_ = std::max(f_, box->w[lbox::first_baseline]);
    }
    return 0;
  }

  // Second pass: the widths and the row height U, at least `least`.
  Status widths_and_height(int32_t least) {
    u_ = least;
    for (int32_t k = 0; k < r_->cell_count; ++k) {
      const LineBox* box = nullptr;
      const Status s = measured(k, &box);
      if (failed(s)) return s;
      width_ += box->w[lbox::width];
      second_ += box->w[lbox::min_width];
      const int32_t a = box->w[lbox::ascent], b = box->w[lbox::depth];
      const char j = static_cast<char>(box->w[lbox::justify]);
      if (!r_->layout_table) {
        if (bottom(j)) u_ = std::max(u_, h_ + a);
        else if (centred(j)) u_ = std::max(u_, a + b);
        else u_ = std::max(u_, f_ + b);
      }
      u_ = std::max(u_, a + b);
    }
    return 0;
  }

  // The row's height split above and below its alignment line.
  void split(char row_j, int32_t* above, int32_t* below) const {
    if (r_->layout_table && r_->fixed_height) *above = r_->fixed_height, *below = 0;
    else if (bottom(row_j)) *above = u_ - h_, *below = h_;
    else if (centred(row_j)) *above = u_ / 2, *below = u_ - u_ / 2;
    else *above = f_, *below = u_ - f_;
  }

  // Third pass: every cell's place in the row; the row's baselines.
  Status place() {
    for (int32_t k = 0; k < r_->cell_count; ++k) {
      const LineBox* box = nullptr;
      Status s = measured(k, &box);
      if (failed(s)) return s;
      int32_t g = 0, o = 0;
      offsets(*box, &g, &o);
      if (!r_->fixed_height) {
        low_ = std::min(low_, g + box->w[lbox::first_baseline]);
        high_ = std::max(high_, g + box->w[lbox::last_baseline]);
      }
      const int32_t a = box->w[lbox::ascent], b = box->w[lbox::depth];
      AttributeItem at[3] = {item_i32(attr::height, g + a), item_i32(attr::below, o + b),
                             item_i32(attr::table_section, r_->section)};
      s = send(r_->cells[k], attr::position, std::span(at, 3));
      if (failed(s)) return s;
      r_->largest_value = std::max(r_->largest_value, box->w[lbox::tallest]);
    }
    return 0;
  }

  int32_t width() const { return width_; }
  int32_t second() const { return second_; }
  bool has_baselines() const { return low_ <= high_; }
  int32_t low() const { return low_; }
  int32_t high() const { return high_; }

 private:
  Status measured(int32_t k, const LineBox** box) {
    if (k < kKeptBoxes && kept_[k]) {
      *box = kept_[k];
      return 0;
    }
    return pass_measure_(r_, r_->cells[k], box);
  }

  // The space a cell leaves above it (*g) and below it (*o) in the row.
  void offsets(const LineBox& box, int32_t* g, int32_t* o) const {
    const int32_t a = box.w[lbox::ascent], b = box.w[lbox::depth];
    const char j = static_cast<char>(box.w[lbox::justify]);
    *o = u_ - b - a;
    *g = 0;
    if (r_->layout_table) {
      *g = 0;
    } else if (bottom(j)) {
      if (h_ - b < 0) *g = *o, *o = 0;
      else *o = h_ - b, *g = u_ - h_ - a;
    } else if (centred(j)) {
      *g = *o / 2;
      *o -= *g;
    } else {
      *g = std::max(f_ - a, 0);
      *o -= *g;
    }
  }

  GenRowData* r_;
  int32_t mode_, pass_mode_;
  CellMeasure first_measure_, pass_measure_;
  const LineBox* kept_[kKeptBoxes] = {};
  int32_t h_ = 0, f_ = 0, u_ = 0, width_ = 0, second_ = 0;
  int32_t low_ = kMaxWord, high_ = -kMaxWord;
};

Status measure_row(Object* self, GenRowData* r, const EventItems& in) {
  const int32_t mode = in.i32(attr::layout_mode, 0);
  const int32_t t = in.i32(attr::rule_factor, 0);
  const int32_t previous_height = r->measured[2] + r->measured[3];
  bool from_previous = false;
  forget_measure(r, in, mode, &from_previous);
  for (int32_t k = 0; k < r->cell_count; ++k) gencell_prefetch(r->cells[k]);
  AttributeItem rules[2] = {item_i32(attr::rule_factor, t), item_i32(attr::widths_only, in.i32(attr::widths_only))};
  Status s = send(self, sel::set_rules, std::span(rules, 2));
  if (failed(s)) return s;
  if ((r->bits & kSuppressAll) == kSuppressAll) {
    r->measured = {};
    r->split_cached = 1;
    return 0;
  }
  if (in.i32(attr::widths_only, 0)) return measure_widths(r, mode);
  if (!(r->bits & edge::changed) && r->split_cached) return 0;
  r->bits &= ~edge::changed;
  RowPasses passes(r, mode, t);
  s = passes.heights();
  if (!failed(s)) s = passes.widths_and_height(from_previous ? previous_height : 0);
  int32_t above = 0, below = 0;
  const char row_j = justification(r->style);
  passes.split(row_j, &above, &below);
  if (!failed(s)) s = passes.place();
  if (failed(s)) return s;
  r->justification = row_j;
  if (r->measured[0] == 0 && r->measured[1] == 0) {
    r->measured[0] = passes.width();
    r->measured[1] = passes.second();
  }
  r->measured[2] = above;
  r->measured[3] = below;
  if (passes.has_baselines()) r->baseline = {passes.low(), passes.high()};
  r->split_cached = 1;
  return 0;
}

Status row_measure(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  if (!r->globals || r->no_measure >= kMeasureOffFrom) return 0;
  EventItems in(count, items);
  const Status s = measure_row(self, r, in);
  if (failed(s)) return s;
  for (AttributeItem& it : in)
    if (it.id == attr::line_box_out) answer_ptr(it, r->box_view());
  return 0;
}

// Every modification of the chosen list goes to the modifier; the first
// failure ends the round.
Status row_do_mods(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  const int32_t first = EventItems(count, items).i32(attr::first_mods, 0);
  const GenRowData::ModList& list = r->mods[first ? 0 : 1];
  if (!r->modifier) return list.count == 0 ? 0 : st::bad_item;
  for (int32_t k = 0; k < list.count; ++k) {
    AttributeItem sent[3] = {item_obj(attr::modification, list.entries[k]), item_i32(attr::from_row_mods, 1),
                             item_i32(attr::first_mods, first)};
    const Status s = send(r->modifier, sel::modify_row, std::span(sent, 3));
    if (failed(s)) return s;
  }
  return 0;
}

Status row_inhibit_bottom(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  Status s = 0;
  for (int32_t k = 0; k < r->cell_count; ++k) s = wobmth(r->cells[k], nullptr, sel::set_inhibit_bottom, count, items);
  return s;
}

// ---- attributes ----
// A list answered as a counted item of its entries.
AttributeItem list_item(int16_t id, int32_t count, void* entries) {
  AttributeItem it = item_of(id, ty::list);
  it.v.counted.len = static_cast<uint16_t>(std::min(count, 0xFFFF));
  it.p.ptr = entries;
  return it;
}

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<uint8_t>(value);
  return it;
}

GenRowData::ModList& mods_of(GenRowData& r, int16_t id) { return r.mods[id == attr::row_mods_set ? 0 : 1]; }

// Writing an object adds it to the list.
Status add_to_mods(Object* self, GenRowData& r, AttributeItem& it) {
  if (it.type != ty::object) return st::attr_not_set;
  return add_mod(self, &mods_of(r, it.id), it.v.obj);
}

Status read_mods(Object*, GenRowData& r, AttributeItem& it) {
  const GenRowData::ModList& list = mods_of(r, it.id);
  it = list_item(it.id, list.count, list.entries);
  return 0;
}

constexpr AttributeRow<GenRowData> kRows[] = {
    YOL_ATTR_READ(page_globals, ty::pointer, item_ptr(id, d.globals)),
    YOL_ATTR_I32(keep_with, d.keep),
    YOL_ATTR_I32(table_section, d.section),
    YOL_ATTR_I32(row_edges, d.bits),
    YOL_ATTR_I32(column_width, d.measured[0]),
    YOL_ATTR_I32(height, d.measured[2]),
    YOL_ATTR_I32(below, d.measured[3]),
    YOL_ATTR_I32(layout_x, d.x_offset),
    YOL_ATTR_I32(layout_y, d.layout_y),
    YOL_ATTR_I32(largest_row_span, d.largest_span),
    YOL_ATTR_I32(single_cell, d.single),
    YOL_ATTR_I32(remeasure_cells, d.remeasure),
    YOL_ATTR_I32(overfull, d.overfull),
    YOL_ATTR_I32(panel_edges, d.row_kind),
    YOL_ATTR_I32(row_positioned, d.positioned),
    YOL_ATTR_I64(section_flags, d.section_flags),
    YOL_ATTR_ROW(space_code, ty::byte, it = byte_item(it.id, d.rule_char),
                 [](Object*, GenRowData& r, AttributeItem& it) -> Status {
                   r.rule_char = static_cast<char>(item_int(it));
                   return 0;
                 }),
    YOL_ATTR_ROW(extra_lines, ty::dbl, it = item_double(it.id, d.extra_lines),
                 [](Object*, GenRowData& r, AttributeItem& it) -> Status {
                   r.extra_lines = it.type == ty::dbl ? it.v.d : item_int(it);
                   return 0;
                 }),
    YOL_ATTR_READ(font, ty::pointer, item_ptr(id, d.style ? record_font(d.style) : nullptr)),
    YOL_ATTR_READ(row_cells, ty::list, list_item(id, d.cell_count, d.cells)),
    YOL_ATTR_ROW(table, ty::object, it = item_obj(it.id, d.table.object),
                 [](Object*, GenRowData& r, AttributeItem& it) -> Status {
                   set_table(&r, it.type == ty::object ? it.v.obj : nullptr);
                   return 0;
                 }),
    YOL_ATTR_OBJ(row_modifier, d.modifier),
    {attr::row_mods_set, ty::list, attraccess::read_write, read_mods, add_to_mods},
    {attr::row_mods_clear, ty::list, attraccess::read_write, read_mods, add_to_mods},
};
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;
constexpr MethodFn row_attribute = row_accessor<GenRowData, kRows, genrow_data>;

// Whether the root class's walk finds this class's declarations and accessors
// first for `self`: no class from the object's down to this one declares an
// attribute or binds an accessor of its own (a destination's row usually
// adds only methods).
bool walk_finds_the_rows(const Object* self, const ClassRecord* context) {
  for (const ClassRecord* c = self->cls; c != context; c = c->parent)
    if (!c || !c->attributes.empty() || !c->accessors.empty()) return false;
  return true;
}

// A row reads and sets its own attributes here rather than through the root
// class's walk, which looks up every id's declaration along the chain:
// stacking a table reads three of them and sets one for every row, each pass,
// and each row's start reads one and sets two. What it answers is what that
// walk answers, since the walk finds the row's accessor for these ids first.
// An id the row does not answer, a continuation and a row of a derived class
// that declares attributes or binds accessors (it may declare an id again) go
// up the chain as before; like the walk, this method writes no trace lines.
Status row_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  if (!walk_finds_the_rows(self, context)) return wobmth(self, context->parent, selector, count, items);
  Status result = 0;
  for (AttributeItem& it : Items(count, items)) {
    Status s = it.id == kContinueList ? st::attr_not_set : row_attribute(self, context, selector, 1, &it, nullptr);
    if (s == st::attr_not_set) s = send_to(self, context->parent, selector, it);
    if (failed(s)) result = s;
  }
  return result;
}

constexpr Method kMethods[] = {
    {sel::new_, row_new, Bind::class_method},
    {sel::delete_, row_delete, Bind::instance},
    {sel::bind, table_part_bind<genrow_data>, Bind::instance},
    {sel::release, table_part_release<genrow_data>, Bind::instance},
    {sel::cell_start, row_cell_start, Bind::instance},
    {sel::cell_end, row_cell_end, Bind::instance},
    {sel::row_start, row_start, Bind::instance},
    {sel::row_end, nullptr, Bind::declared},
    {sel::set_edges, row_set_edges, Bind::instance},
    {sel::set_rules, row_set_rules, Bind::instance},
    {sel::measure, row_measure, Bind::instance},
    {sel::set_inhibit_bottom, row_inhibit_bottom, Bind::instance},
    {sel::do_mods, row_do_mods, Bind::instance},
    {sel::get_attrs, row_attrs, Bind::instance},
    {sel::set_attrs, row_attrs, Bind::instance},
};

constexpr auto kTable = with_accessors(kMethods, kAttributes, row_attribute);
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status gentrow(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "TROW", "YOL.YOL", kModules, kAttributes, static_cast<int32_t>(sizeof(GenRowData)),
                      0x801},
                     kTable);
}
