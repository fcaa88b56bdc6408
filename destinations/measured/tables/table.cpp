// MEASURED.TABLE: the generic table collects every row of the table; at its
// end the columns are measured and the rows rendered, panel by panel (or,
// for row-wise panels, each row in every panel), each row told its section,
// the column work array, the table's position and its kind. Tables narrow
// enough to stand side by side are bracketed by "table_head" and
// "table_end" with the count in the state record.
//
// A long table is not kept whole: once its body holds kFirstRows rows, the
// columns are laid out from the rows so far, and when the table is one
// panel wide its rows are rendered as they come, the last two kept back for
// what the table's end still tells them (see stream_rows).
#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/measured/classes.h"
#include "destinations/measured/document/document.h"
#include "destinations/measured/document/environment.h"
#include "destinations/measured/tables/table_render.h"

namespace {
constexpr int32_t kOnePanel = -4;         // the adapter's data-panel setting that never splits a table
constexpr int32_t kPanelGap = 720;        // twips between tables side by side
constexpr int32_t kRowWise = 0x80;        // layout flag: each row in every panel
constexpr int32_t kPlaceAgain = 0x4;      // layout flag: the position again for panels
constexpr int32_t kFirstPanelOnly = 0x1;  // head and foot row flags (2275)
constexpr int32_t kLastPanelOnly = 0x2;
constexpr int32_t kRulesOrdinary = 8;
constexpr int32_t kEdgesAll = 12;
constexpr int32_t kManyBodyRows = 10;
constexpr int32_t kNarrowest = 720;      // twips of a column the engine did not measure
constexpr int32_t kCharacterTwips = 110;  // an average character of a 10-point face
constexpr int32_t kCellGap = 288;         // the space inside a cell beside its text
constexpr int32_t kFirstRows = 250;       // body rows the columns are laid out from before rows stream
constexpr int32_t kKeptRows = 2;          // rows kept back: the table's end sets their edges
constexpr int32_t kStreamBatch = 64;      // rows rendered together once streaming

struct TableEnd {
  Object* self;
  GenTableData* t;
  Object* doc;
  MeasuredDocData* d;
  Object* adapter;
  int32_t keep = 0;         // the adapter's 836
  int32_t presentation = 0;
  int32_t x = 0;
  MeasColumns* columns = nullptr;
  int32_t leading_left = 0;
  int32_t leading_value = 0;  // item 4 as the last row had it
  bool reckoned = false;      // columns were given the widths their texts reckon
  // Kept from row to row while the rows stream (a table rendered at its end
  // keeps them for that one call).
  int32_t since_break = 0;       // body rows since the last "pagebreak"
  int32_t side_by_side = 1;      // tables side by side ("table_head" fired when above 1)
  int32_t first_body_kind = -1;  // the first body row's kind while it is still to come
  Status failure = 0;            // of a row that streamed: the table renders no more
  std::unique_ptr<MeasColumns> own_columns;
};

// The measured table's own data: the end state of a table whose rows stream.
struct MeasTableOwn {
  TableEnd* stream;
  int32_t kept_whole;  // the table was found too wide to stream
};
int32_t g_offset = -1;

MeasTableOwn* own_of(Object* table) {
  return reinterpret_cast<MeasTableOwn*>(reinterpret_cast<char*>(table) + sizeof(Object) + g_offset);
}

int32_t adapter_int(Object* adapter, int16_t id) {
  AttributeItem it = item_i32(id, 0);
  return adapter && !failed(send(adapter, sel::get_attrs, it)) && it.status == 0 ? item_int(it) : 0;
}

const AttributeItem* measured_record(Object* environment) { return meas_environment_record(environment); }

std::string record_text(Object* environment, int32_t slot) {
  const AttributeItem* r = measured_record(environment);
  return r && r[slot].type == ty::text ? std::string(r[slot].text_view()) : std::string();
}

// The style's text before or after the table, as a paragraph of its own.
Status style_text(TableEnd& e, int32_t slot, bool paragraph) {
  const std::string text = record_text(e.t->environment, slot);
  if (text.empty() || !e.adapter) return 0;
  Status s = send(e.adapter, sel::put_style_item, item_text(0, text), item_obj(0, e.t->environment));
  if (!failed(s) && paragraph) s = meas_fire(e.doc, "paragraph", Fire::start);
  return s;
}

Status announce_side_by_side(TableEnd& e, int32_t n, std::string_view event, Fire how) {
  if (e.d && e.d->state) {
    e.d->state->mode = measmode::side_by_side;
    e.d->state->side_by_side = n;
  }
  const Status s = meas_fire(e.doc, event, how);
  if (e.d && e.d->state) e.d->state->mode = e.d->state->side_by_side = 0;
  return s;
}

Status render_row(TableEnd& e, Object* row, int32_t section, int32_t kind) {
  AttributeItem items[rowitem::count] = {
      item_i32(0, section),         item_ptr(0, nullptr), item_obj(0, e.t->environment), item_ptr(0, e.columns),
      item_i32(0, e.leading_value), item_i32(0, e.x),     item_obj(0, e.self),           item_i32(0, kind)};
  return send(row, sel::render, std::span(items));
}

// Item 4 of a body row: the adapter's 836, or 1 while the leading rows last.
void next_leading(TableEnd& e) {
  if (e.keep != 0) {
    e.leading_value = e.keep;
    return;
  }
  e.leading_value = e.leading_left > 0 ? 1 : 0;
  if (e.leading_left > 0) --e.leading_left;
}

int32_t panel_flags(Object* row) {
  AttributeItem it = item_i32(attr::panel_edges, 0);
  return failed(send(row, sel::get_attrs, it)) || it.status != 0 ? 0 : item_int(it);
}

bool left_out(int32_t flags, int32_t panel, int32_t last) {
  return ((flags & kFirstPanelOnly) && panel > 0) || ((flags & kLastPanelOnly) && panel < last);
}

// Makes one panel's columns the visible ones (the identifier columns show
// in every panel); -1 shows every column again.
void select_panel(TableEnd& e, int32_t panel) {
  e.t->widths.m.current_panel = panel;
  for (ColumnSpec* c = e.t->widths.m.columns; c; c = c->next_in_list)
    c->hidden = panel < 0 || c->panel < 0 || c->panel == panel ? 0 : 1;
}

// The edges that frame a row's piece in one panel; their failures end the
// decorations of the piece only.
void decorate(Object* row, int32_t panel, int32_t panels) {
  auto edges = [row](int32_t code, std::initializer_list<AttributeItem> more) {
    std::vector<AttributeItem> items = {item_i32(0, code)};
    items.insert(items.end(), more.begin(), more.end());
    return send(row, sel::set_edges, std::span(items));
  };
  const int32_t last = panels - 1;
  if (failed(edges(0x1F000000, {item_i32(attr::edge_value, 1)}))) return;
  if (panel > 0) {
    AttributeItem ask[] = {item_i32(0, 0x4000000), item_i32(attr::identifier_cells, 1),
                           item_i32(attr::all_received, 0)};
    if (failed(send(row, sel::set_edges, std::span(ask)))) return;
    if (item_int(ask[2]) == 0 && failed(edges(1028, {item_i32(attr::edge_value, 1)}))) return;
  }
  if (panel != last) {
    if (failed(edges(0x8000000, {}))) return;
    if (failed(send(row, sel::set_attrs, item_i32(attr::keep_with, 30)))) return;
  }
  if (failed(edges(0x10000000, {item_i32(attr::identifier_cells, 1)}))) return;
  if (panel == 0 && failed(edges(0x10000000, {item_i32(attr::identifier_cells, 'T'), item_i32(attr::edge_value, 1)})))
    return;
  if (panel == panels / 2) {
    if (failed(edges(0x10000000, {item_i32(attr::identifier_cells, 'C'), item_i32(attr::edge_value, 1)}))) return;
    if (failed(edges(0x4, {item_i32(attr::identifier_cells, 'C'), item_i32(attr::edge_value, 0)}))) return;
  }
  if (panel == last) edges(0x10000000, {item_i32(attr::identifier_cells, 'B'), item_i32(attr::edge_value, 1)});
}

// A call the generic row may not answer: a row without rules of its own
// has nothing to set.
Status answered(Status s) { return status_is(s, st::no_method) ? 0 : s; }

Status set_rules(Object* row, int32_t rules) {
  return answered(send(row, sel::set_rules, item_i32(attr::rule_factor, rules)));
}

Status prepare(Object* row, int32_t rules) {
  Status s = set_rules(row, rules);
  return failed(s) ? s : answered(send(row, sel::set_edges, item_i32(0, kEdgesAll)));
}

// Each row in every panel, the panels of one row after each other.
Status row_wise(TableEnd& e, int32_t panels) {
  int32_t reached = 0;  // the panel the previous row reached
  for (int32_t section = section::head; section <= section::foot; ++section) {
    const RowList& list = e.t->lists[section];
    for (int32_t k = 0; k < list.count; ++k) {
      Object* row = list.rows[k];
      if (section == section::body && k > 0) {
        if (Status s = meas_fire(e.doc, "paragraph", Fire::start); failed(s)) return s;
      }
      if (section != section::body && left_out(panel_flags(row), reached, panels - 1))
        continue;
      if (section == section::body) next_leading(e);
      for (int32_t p = 0; p < panels; ++p) {
        select_panel(e, p);
        reached = p;
        Status s = 0;
        if (section != section::head) {
          decorate(row, p, panels);
          s = prepare(row, 0);
          if (!failed(s)) s = render_row(e, row, section, 0);
        } else if (p == 0 || k == list.count - 1) {
          s = prepare(row, 0);
          if (!failed(s)) s = render_row(e, row, section, 0);
          decorate(row, p, panels);
        }
        if (failed(s)) return s;
      }
    }
  }
  return 0;
}

// One row of the ordinary layout; body rows are counted for the page
// breaks the presentation value asks for (one count for all panels).
Status ordinary_row(TableEnd& e, Object* row, int32_t section, int32_t kind) {
  if (section == section::body) next_leading(e);
  Status s = set_rules(row, kRulesOrdinary);
  if (!failed(s) && section == section::body && e.presentation != 0) {
    if (e.since_break == e.presentation) {
      s = meas_fire(e.doc, "pagebreak", Fire::start);
      e.since_break = 0;
    } else {
      ++e.since_break;
    }
  }
  return failed(s) ? s : render_row(e, row, section, kind);
}

// The kind of the first body row of a table without head rows.
int32_t first_body_kind(const GenTableData* t) {
  return t->lists[section::body].count > kManyBodyRows ? 3 : 2;
}

// Panel after panel, each with every section.
Status ordinary(TableEnd& e, int32_t panels) {
  const bool paneled = panels > 1;
  const int32_t passes = paneled ? panels : 1;
  const RowList& head = e.t->lists[section::head];
  for (int32_t p = 0; p < passes; ++p) {
    if (paneled) select_panel(e, p);
    if (p > 0) {
      if (Status s = meas_fire(e.doc, "paragraph", Fire::start); failed(s)) return s;
    }
    for (int32_t section = section::head; section <= section::foot; ++section) {
      const RowList& list = e.t->lists[section];
      for (int32_t k = 0; k < list.count; ++k) {
        Object* row = list.rows[k];
        if (section != section::body && paneled && left_out(panel_flags(row), p, panels - 1)) continue;
        const int32_t kind = section == section::body && k == 0 && head.count == 0 ? first_body_kind(e.t) : 0;
        if (Status s = ordinary_row(e, row, section, kind); failed(s)) return s;
      }
    }
  }
  return 0;
}

// What the cells of each column say of their width: the widest text, in
// characters, and whether a cell's style gives a width (cells across
// columns left out).
struct ColumnTexts {
  int32_t widest = 0;
  bool width_given = false;
};

// A width the style gives: the text level leaves one it does not give as an
// empty text, which the layout engine takes for a width given.
bool gives_width(const GenCellData* c) {
  if (!c->style) return false;
  const AttributeItem& w = c->style[envslot::width];
  return w.type != 0 && !(w.type == ty::text && w.text_view().empty());
}

std::vector<ColumnTexts> column_texts(const TableEnd& e, size_t columns) {
  std::vector<ColumnTexts> out(columns);
  for (const RowList& list : e.t->lists) {
    for (int32_t k = 0; k < list.count; ++k) {
      const GenRowData* r = genrow_data(list.rows[k]);
      for (int32_t i = 0; i < r->cell_count; ++i) {
        const GenCellData* c = gencell_data(r->cells[i]);
        if (!c->first_column || c->span > 1 || c->first_column->number < 1 ||
            static_cast<size_t>(c->first_column->number) > columns)
          continue;
        ColumnTexts& t = out[static_cast<size_t>(c->first_column->number - 1)];
        t.widest = std::max(t.widest, c->text.length);
        t.width_given = t.width_given || gives_width(c);
      }
    }
  }
  return out;
}

// The width a column's widest text reckons, at most the body's.
int32_t reckoned_width(int32_t characters, int32_t body) {
  const int64_t reckoned = int64_t(characters) * kCharacterTwips + kCellGap;
  return static_cast<int32_t>(std::clamp<int64_t>(reckoned, kNarrowest, std::max(kNarrowest, body)));
}

size_t column_count(const TableEnd& e) {
  size_t n = 0;
  for (ColumnSpec* c = e.t->widths.m.columns; c; c = c->next_in_list) ++n;
  return n;
}

// Columns the formatting engine could not measure (the fonts a word
// processor uses have no metrics here) are given the width their widest
// text reckons as their natural width before the engine lays them out, so
// that a table wider than the page is split into panels. A fixed width no
// cell's style gave (the engine's reading of an empty width) goes first.
void seed_widths(TableEnd& e, int32_t body) {
  const std::vector<ColumnTexts> texts = column_texts(e, column_count(e));
  size_t k = 0;
  for (ColumnSpec* c = e.t->widths.m.columns; c; c = c->next_in_list, ++k) {
    if (c->width_text_length > 0) continue;
    if (c->fixed != 0 && !texts[k].width_given) c->fixed = 0;
    if (c->natural != 0 || c->minimum != 0 || c->fixed != 0) continue;
    c->natural = c->minimum = reckoned_width(texts[k].widest, body);
    e.reckoned = true;
  }
}

// A table of reckoned widths is placed in the measured body (the page less
// its margins, where a word processor's cell edges count from): centred
// when the engine placed it, at the left edge when it is wider.
void centre(TableEnd& e, int32_t body) {
  if (e.x > 0) e.x = std::max(0, (body - e.t->widths.table_width) / 2);
}

// Columns left without a width (a table the engine did not lay out) take
// the width their widest cell's text reckons; a placed table is centred again.
void reckon_widths(TableEnd& e, int32_t body) {
  int32_t total = 0, columns = 0;
  for (ColumnSpec* c = e.t->widths.m.columns; c; c = c->next_in_list) total += c->width, ++columns;
  if (columns == 0 || total >= kNarrowest * columns) return;
  const std::vector<ColumnTexts> texts = column_texts(e, static_cast<size_t>(columns));
  total = 0;
  size_t k = 0;
  for (ColumnSpec* c = e.t->widths.m.columns; c; c = c->next_in_list, ++k) {
    c->width = reckoned_width(texts[k].widest, body);
    total += c->width;
  }
  e.t->widths.table_width = total;
  e.reckoned = true;
}

Status place(TableEnd& e) {
  if (!e.t->globals) return 0;
  const Status s = answered(send(e.self, sel::set_x));
  e.x = failed(s) ? 0 : std::max(0, e.t->x_offset);
  return s;
}

Status render_all(TableEnd& e) {
  const int32_t panels = std::max(1, e.t->widths.m.panel_count);
  if ((e.t->widths.flags & kRowWise) && panels > 1) return row_wise(e, panels);
  if ((e.t->widths.flags & kPlaceAgain) && panels > 1) {
    if (Status s = place(e); failed(s)) return s;
  }
  return ordinary(e, panels);
}

// What the adapter says of the table: its data-panel setting, the leading
// rows' value and the presentation value.
void read_adapter(TableEnd& e) {
  if (!e.adapter) return;
  const int32_t panel = adapter_int(e.adapter, attr::datapanel);
  e.keep = adapter_int(e.adapter, attr::keep_with);
  send(e.adapter, sel::get_local);
  e.presentation = e.d && e.d->state ? e.d->state->presentation : 0;
  if (panel == kOnePanel) {
    // Never split: the table keeps its width whatever the page's.
    if (auto* r = const_cast<AttributeItem*>(measured_record(e.t->environment)))
      r[envslot::width] = item_i32(r[envslot::width].id, 0);
  }
}

Status lay_out(TableEnd& e) {
  if (!e.t->globals) return 0;
  seed_widths(e, meas_page(e.t->globals).width);
  return answered(send(e.self, sel::calculate_colwidths, item_i32(attr::column_width, meas_page(e.t->globals).width)));
}

// Once the columns are laid out: the table placed, the column work array
// made and the tables side by side announced.
Status open_rows(TableEnd& e) {
  const int32_t body = meas_page(e.t->globals).width;
  if (Status s = place(e); failed(s)) return s;
  reckon_widths(e, body);
  if (e.reckoned) centre(e, body);
  e.own_columns = std::make_unique<MeasColumns>(static_cast<size_t>(std::max(0, e.t->widths.column_count)));
  e.columns = e.own_columns.get();
  e.side_by_side = meas_side_by_side(e.t->widths.page_columns, e.t->widths.table_width, body);
  return e.side_by_side > 1 ? announce_side_by_side(e, e.side_by_side, "table_head", Fire::plain) : 0;
}

// After the last row: the tables side by side closed, the text after the table.
Status close_rows(TableEnd& e) {
  select_panel(e, -1);
  e.own_columns.reset();  // the span records go with the array, whatever the path
  e.columns = nullptr;
  Status s = e.side_by_side > 1 ? announce_side_by_side(e, e.side_by_side, "table_end", Fire::finish) : 0;
  if (!failed(s)) s = style_text(e, 2, false);
  return s;
}

Status run_end(TableEnd& e, ClassRecord* context) {
  read_adapter(e);
  Status s = style_text(e, 1, true);
  if (!failed(s)) s = lay_out(e);
  if (failed(s)) return s;
  s = send_to(e.self, context->parent, sel::table_end, item_i32(attr::rows_stay, 1));
  if (failed(s) || failed(s = open_rows(e))) return s;
  s = render_all(e);
  const Status closed = close_rows(e);
  return failed(s) ? s : closed;
}

// ---- rows that stream ----

// A span from a row above still covers rows to come.
bool spans_open(const GenTableData* t) {
  for (const ColumnSpec* c = t->widths.m.columns; c; c = c->next_in_list)
    if (c->pending_rows > 1) return true;
  return false;
}

// Renders the first `upto` rows of a section and lets them go; the rows
// after them move up. A failing row leaves the list as it was: the table's
// end releases the rows.
Status stream_section(TableEnd& e, int32_t section, int32_t upto) {
  RowList& list = e.t->lists[section];
  upto = std::min(upto, list.count);
  for (int32_t k = 0; k < upto; ++k) {
    int32_t kind = 0;
    if (section == section::body && e.first_body_kind >= 0) kind = std::exchange(e.first_body_kind, -1);
    if (Status s = ordinary_row(e, list.rows[k], section, kind); failed(s)) return s;
  }
  Status first = 0;
  for (int32_t k = 0; k < upto; ++k) {
    if (list.marks[k]) continue;  // a marked row is not the table's to let go
    const Status s = send(list.rows[k], sel::release);
    if (failed(s) && !failed(first)) first = s;
  }
  std::copy(list.rows + upto, list.rows + list.count, list.rows);
  std::copy(list.marks + upto, list.marks + list.count, list.marks);
  list.count -= upto;
  return first;
}

// The column widths they had before a trial layout.
struct ColumnSeed {
  int32_t natural, minimum, fixed;
};

std::vector<ColumnSeed> seeds_of(const GenTableData* t) {
  std::vector<ColumnSeed> out;
  for (const ColumnSpec* c = t->widths.m.columns; c; c = c->next_in_list) out.push_back({c->natural, c->minimum, c->fixed});
  return out;
}

void restore_seeds(GenTableData* t, const std::vector<ColumnSeed>& seeds) {
  size_t k = 0;
  for (ColumnSpec* c = t->widths.m.columns; c && k < seeds.size(); c = c->next_in_list, ++k) {
    c->natural = seeds[k].natural;
    c->minimum = seeds[k].minimum;
    c->fixed = seeds[k].fixed;
  }
}

// Lays the columns out from the rows so far. A table of more than one panel
// is kept whole (its columns as they were, for its end); otherwise its end
// state is made and the rows begin to stream.
Status begin_stream(Object* self, MeasTableOwn* own) {
  GenTableData* t = gentable_data(self);
  MeasuredDocData* d = meas_doc(t->document);
  auto e = std::make_unique<TableEnd>(TableEnd{self, t, t->document, d, d ? d->adapter : nullptr});
  const std::vector<ColumnSeed> seeds = seeds_of(t);
  read_adapter(*e);
  Status s = lay_out(*e);
  if (failed(s) || t->widths.m.panel_count > 1) {
    restore_seeds(t, seeds);
    own->kept_whole = 1;
    return s;
  }
  e->first_body_kind = t->lists[section::head].count == 0 ? first_body_kind(t) : -1;
  TableEnd& kept = *(own->stream = e.release());
  s = style_text(kept, 1, true);
  if (!failed(s)) s = open_rows(kept);
  if (!failed(s)) s = stream_section(kept, section::head, t->lists[section::head].count);
  kept.failure = s;
  return s;
}

// After a body row: a long table one panel wide renders the rows it holds
// but the last two whenever no span runs on into rows still to come.
Status stream_rows(Object* self) {
  GenTableData* t = gentable_data(self);
  MeasTableOwn* own = own_of(self);
  const RowList& body = t->lists[section::body];
  if (body.count < (own->stream ? kKeptRows + kStreamBatch : kFirstRows)) return 0;
  if (own->kept_whole || t->section != section::body || !(t->section_flags & secflag::collecting) || !t->globals ||
      t->widths.m.ignores_flanks || spans_open(t))
    return 0;
  if (!own->stream) {
    if (Status s = begin_stream(self, own); failed(s) || !own->stream) return s;
  }
  TableEnd& e = *own->stream;
  if (!failed(e.failure)) e.failure = stream_section(e, section::body, body.count - kKeptRows);
  return e.failure;
}

// The end of a table whose rows streamed: the rows kept back and the foot
// (nothing more after a row that failed).
Status end_stream(TableEnd& e, ClassRecord* context) {
  if (failed(e.failure)) return e.failure;
  Status s = send_to(e.self, context->parent, sel::table_end, item_i32(attr::rows_stay, 1));
  for (int32_t section = section::head; section <= section::foot && !failed(s); ++section)
    s = stream_section(e, section, e.t->lists[section].count);
  const Status closed = close_rows(e);
  return failed(s) ? s : closed;
}

Status table_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || count < 1 || !items || items[0].type != ty::object || !items[0].v.obj) return s;
  GenTableData* t = gentable_data(items[0].v.obj);
  t->section_flags = secflag::inside;
  s = meas_fire(t->document, "table_start", Fire::start);
  const AttributeItem* blank = gen_find_item(count - 1, items + 1, attr::ts);
  MeasuredDocData* d = meas_doc(t->document);
  if (failed(s) || !d || !d->adapter || !blank || item_int(*blank) <= 0) return s;
  const Status spaced = send(d->adapter, sel::vspace, item_i32(0, item_int(*blank)));
  return status_is(spaced, st::no_method) ? 0 : spaced;
}

Status table_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  const Status s = send_to(self, context->parent, sel::table_start, meas_items(count, items));
  return status_is(s, st::no_method) ? 0 : s;
}

Status table_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  MeasTableOwn* own = own_of(self);
  Status s = 0;
  if (std::unique_ptr<TableEnd> streamed{std::exchange(own->stream, nullptr)}) {
    s = end_stream(*streamed, context);
  } else {
    MeasuredDocData* d = meas_doc(t->document);
    TableEnd e{self, t, t->document, d, d ? d->adapter : nullptr};
    s = run_end(e, context);
  }
  // The rows are released whatever the rendering answered.
  const Status ended = send_to(self, context->parent, sel::table_end, meas_items(count, items));
  return failed(s) ? s : ended;
}

Status table_row_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  const Status s = send_to(self, context->parent, sel::row_end, meas_items(count, items));
  return failed(s) ? s : stream_rows(self);
}

// A table that ends without its end (a failing output) lets its state go.
Status table_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  delete std::exchange(own_of(self)->stream, nullptr);
  return call_fixed(self, context->parent, selector, count, items);
}

constexpr Method kMethods[] = {
    {sel::new_, table_new, Bind::class_method},
    {sel::table_start, table_start, Bind::instance},
    {sel::row_end, table_row_end, Bind::instance},
    {sel::table_end, table_end, Bind::instance},
    {sel::delete_, table_delete, Bind::instance},
};
}  // namespace

int32_t meas_side_by_side(int32_t asked, int32_t width, int32_t body) {
  if (asked <= 1 || width <= 0) return 1;
  int32_t n = std::min(body / width, asked);
  while (n > 1 && int64_t(n) * width + int64_t(n - 1) * kPanelGap > body) --n;
  return std::max(n, 1);
}

Status meastbl(ClassRequest* request) {
  return meas_over(request, "genio", "TABLE", kMethods, 0, sizeof(MeasTableOwn), &g_offset);
}
