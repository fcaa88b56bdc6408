// MEASURED.TCELL render: a cell's measured box published through
// set_measured and the state record (width in the current panel, margins,
// colours, font, justification, border codes), its "cell_render" event and
// its text through the cell text writer; and the span records that carry a
// cell spanning rows into the rows below it.
#include <algorithm>
#include <cctype>
#include <string>

#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/measured/classes.h"
#include "destinations/measured/document/document.h"
#include "destinations/measured/document/environment.h"
#include "destinations/measured/tables/cell_text_writer.h"
#include "destinations/measured/tables/table_render.h"

namespace {
constexpr int32_t kRenderNothing = 0x10000000;
constexpr int32_t kNoSpacingBorder = 0x20000;
// The least decimal_before at which a decimal cell keeps its alignment; below it the cell is set
// right.
constexpr int32_t kDecimalRoom = 7;
constexpr int32_t kUnmeasuredColumn = 1440;  // twips of a column the engine gave no width

// Null is a normal result here: the slot readers below take it as a record with nothing set.
const AttributeItem* record_of(const AttributeItem* style) {
  if (!style || style[envslot::self].type != ty::object) return nullptr;
  return meas_environment_record(style[envslot::self].v.obj);
}
const AttributeItem* env_record(Object* environment) { return meas_environment_record(environment); }

// A null record, an unset slot and a slot whose status is not 0 give 0, so callers cannot tell
// these from a stored 0.
int32_t slot_int(const AttributeItem* r, int32_t slot) {
  return r && r[slot].type && r[slot].status == 0 ? gen_slot_int(r[slot]) : 0;
}
char slot_letter(const AttributeItem* r, int32_t slot) {
  return r && r[slot].type ? static_cast<char>(std::tolower(static_cast<unsigned char>(gen_slot_letter(r[slot])))) : 0;
}
std::string_view slot_text(const AttributeItem* r, int32_t slot) {
  return r && r[slot].type == ty::text ? r[slot].text_view() : std::string_view();
}

// Span 2 tells the tagset that the box continues a spanning cell, where render sets 1 for the cell
// that starts one and 0 for others.
void state_of_span(MeasuredDocData* d, const MeasSpan& span) {
  if (!d || !d->state) return;
  d->state->mode = measmode::cell;
  std::copy(span.borders.begin(), span.borders.end(), d->state->borders);
  d->state->span = 2;
}
// The presentation value holds for longer than one cell, so it is carried over the reset.
void clear_state(MeasuredDocData* d) {
  if (!d || !d->state) return;
  const int32_t presentation = d->state->presentation;
  *d->state = MeasuredState{};
  d->state->presentation = presentation;
}

AttributeItem byte_item(int16_t id, char c) {
  return item_bits(id, ty::byte, static_cast<uint8_t>(c), 0);
}

// The width of the cell's columns in the current panel and where the first
// of them starts in it; 0 when none shows.
struct Placement {
  int32_t width = 0, offset = 0;
  ColumnSpec* first = nullptr;  // the first visible column
};
int32_t column_width(const ColumnSpec* c) { return c->width > 0 ? c->width : kUnmeasuredColumn; }

// The cell's span counts hidden columns too, though they add no width. With columns of 1000, 500
// (hidden) and 2000 twips, a cell of span 2 that starts at the second has width 2000 and offset
// 1000.
Placement place(GenTableData* t, const GenCellData* c) {
  Placement p;
  const ColumnSpec* col = c->first_column;
  for (int32_t k = 0; col && k < std::max(1, c->span); ++k, col = col->next_in_list) {
    if (col->hidden) continue;
    if (!p.first) p.first = const_cast<ColumnSpec*>(col);
    p.width += column_width(col);
  }
  if (!p.first) return p;
  for (const ColumnSpec* before = t->widths.m.columns; before && before != p.first; before = before->next_in_list)
    if (!before->hidden) p.offset += column_width(before);
  return p;
}

// Column numbers start at 1, slots at 0; a null column or a number below 1 gives slot 0.
size_t column_index(const ColumnSpec* c) { return c && c->number > 0 ? static_cast<size_t>(c->number - 1) : 0; }

// One border code per side (top, bottom, left, right).
void border_codes(int32_t edges, int32_t rules, int32_t k, const AttributeItem* table, int32_t out[4]) {
  const int32_t l = slot_int(table, envslot::background_color), h = slot_int(table, envslot::border_color);
  const int32_t w1 = slot_int(table, envslot::border_width), w2 = slot_int(table, envslot::border_spacing);
  // Each side has two bits, the second four places above the first, in the order of the output
  // codes. With bits 0x84 as both edges and rules, both widths set and k unlike either colour, the
  // top gets 1, the bottom 3, and left and right 0.
  constexpr int32_t kSides[4][2] = {{0x4, 0x40}, {0x8, 0x80}, {0x1, 0x10}, {0x2, 0x20}};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t bit = kSides[i][0], second = kSides[i][1];
    if ((edges & bit) && (rules & bit) && w1 != 0 && k != h) out[i] = 1;
    else if ((edges & bit) && !(rules & bit) && w2 != 0 && k != h) out[i] = 2;
    else if ((edges & second) && w2 != 0 && !(edges & kNoSpacingBorder) && k != l) out[i] = 3;
    else out[i] = 0;
  }
}

struct CellRun {
  Object* self;
  GenCellData* c;
  GenTableData* t;
  Object* doc;
  MeasuredDocData* d;
  MeasColumns* columns;
  int32_t count;
  AttributeItem* items;
  int32_t item(int32_t at) const { return meas_item_int(count, items, at); }
};

// The spans standing in columns before the cell, on a row's first cell.
Status spans_before(const CellRun& w, size_t first) {
  Status s = 0;
  for (size_t k = 0; k < first && !failed(s); ++k) {
    MeasSpan* span = w.columns->at(k);
    if (!span || span->done) continue;
    s = meas_announce_span(w.doc, *span, true);
    if (--span->rows_left <= 0) span->done = 1;
    // The loop's own step adds the last column: a span of 3 columns at slot 1 moves on to slot 4.
    k += static_cast<size_t>(std::max(1, span->columns)) - 1;
  }
  return s;
}

// The spans that follow the cell's columns, up to an empty column.
Status spans_after(const CellRun& w, size_t after) {
  Status s = 0;
  for (size_t k = after; k < w.columns->size() && !failed(s);) {
    MeasSpan* span = w.columns->at(k);
    // An empty slot ends the run of adjoining spans; those past it are not counted down by this
    // call.
    if (!span) break;
    // A finished span is not announced but its columns are still stepped over, so a live span
    // behind it is reached.
    if (!span->done && span->rows_left > 0) {
      s = meas_announce_span(w.doc, *span, false);
      if (--span->rows_left <= 0) span->done = 1;
    }
    k += static_cast<size_t>(std::max(1, span->columns));
  }
  return s;
}

// An added cell gets a single blank. Otherwise slot 3, the cell's own text and slot 4 are joined
// in that order before the link test, so a link covers all three.
Status write_text(const CellRun& w, const AttributeItem* m, bool added) {
  if (added) return meas_fire(w.doc, "cell_write", Fire::start, item_text(attr::value, " "));
  std::string text(slot_text(m, 3));
  text.append(w.c->text.text ? std::string_view(w.c->text.text, static_cast<size_t>(w.c->text.length)) : "");
  text.append(slot_text(m, 4));
  const std::string_view link = slot_text(m, 23);
  if (!link.empty()) {
    AttributeItem url[] = {item_text(attr::text, link), item_text(attr::value, text)};
    return meas_fire(w.doc, "url", Fire::start, std::span(url));
  }
  const bool keep = slot_int(w.c->style, 99) != 0;
  return meas_write_cell_text(w.doc, text, keep, slot_int(m, 97));
}

Status render(CellRun& w) {
  if (w.c->bits & kRenderNothing) return 0;
  const int32_t section = w.item(cellitem::section);
  const bool added = w.item(cellitem::added) != 0;
  const int32_t head_foot = added || section != section::body ? 1 : 0;
  const Placement at = place(w.t, w.c);
  if (!at.first || at.width <= 0) return kMeasCellHidden;
  // The box is told by its right edge, not its width: x 100, offset 1000 and width 2000 give 3100.
  const int32_t right = w.item(cellitem::x) + at.offset + at.width;
  const size_t first = column_index(at.first);
  const int32_t position = w.item(cellitem::position);
  Status s = position == 1 || position == -1 ? spans_before(w, first) : 0;
  if (failed(s)) return s;
  const AttributeItem* m = record_of(w.c->style);
  const AttributeItem* table = env_record(meas_item_obj(w.count, w.items, cellitem::environment));
  const bool page_row = w.item(cellitem::page_row) != 0;
  MeasSpan* span = nullptr;
  // The slot is made before the cell's first event, so running out of memory leaves no event or
  // environment of this cell open.
  if (w.c->row_span >= 2 && !page_row) {
    span = w.columns->make(first);
    if (!span) return st::out_of_memory;
  }
  int32_t borders[4];
  const int32_t background = slot_int(m, envslot::background_color);
  // A cell with no background of its own is compared by the table's, though the background sent
  // below stays the cell's own value.
  border_codes(w.c->bits, w.c->bits, background ? background : slot_int(table, envslot::background_color), table,
               borders);
  char vjust = slot_letter(m, envslot::vertical);
  if (!vjust) vjust = 'c';
  char just = slot_letter(m, envslot::horizontal);
  int32_t decimal = 0;
  // A 'd' cell keeps its decimal alignment just in the body, in one column and with enough room: a
  // decimal_before of 12 gives 'l' with indent 12, one of 5 gives 'r' with no indent.
  if (just == 'd') {
    if (std::abs(section) != section::body || w.c->span > 1 || at.first->decimal_before < kDecimalRoom) just = 'r';
    else just = 'l', decimal = at.first->decimal_before;
  }
  if (!just) just = 'l';
  const int32_t padding = slot_int(table, 36);
  // Left, right, top, bottom; the table's padding goes into top and bottom alone.
  const int32_t margins[4] = {slot_int(m, envslot::margin_left), slot_int(m, envslot::margin_right),
                              padding + slot_int(m, envslot::margin_top), padding + slot_int(m, envslot::margin_bottom)};
  const bool link = !slot_text(m, 23).empty();
  const int32_t foreground = slot_int(m, link ? 53 : envslot::color);
  const int32_t italic = slot_int(m, envslot::font_style), bold = slot_int(m, envslot::font_weight);
  // The size is read from the cell's style, where the other font values come from the environment
  // record.
  const int32_t size = slot_int(w.c->style, envslot::font_size) / 5;
  // The record keeps what the rows below need to repeat the box. This row is rendered now, so a
  // row_span of 3 leaves 2 rows; the text stays empty.
  if (span) {
    *span = MeasSpan{right, background, {borders[0], borders[1], borders[2], borders[3]}, vjust, w.c->row_span - 1,
                     std::max(1, w.c->span), 0, {margins[0], margins[1], margins[2], margins[3]}, just, foreground,
                     italic, bold, size, std::string()};
  }
  if (failed(s = send(w.doc, sel::env_start))) return s;
  // The state has to be filled before the event fires, since the tagset reads its fields while the
  // event's statements run.
  if (w.d && w.d->state) {
    w.d->state->mode = measmode::cell;
    w.d->state->head_foot = head_foot;
    w.d->state->font_index = slot_int(m, envslot::font);
    w.d->state->decimal_indent = decimal;
    std::copy(borders, borders + 4, w.d->state->borders);
    w.d->state->span = span ? 1 : 0;
  }
  AttributeItem measured[] = {item_i32(attr::margin_left, margins[0]),   item_i32(attr::margin_right, margins[1]),
                              item_i32(attr::margin_top, margins[2]),    item_i32(attr::margin_bottom, margins[3]),
                              item_i32(attr::row_layout, slot_int(m, 50)), byte_item(attr::horizontal_justify, just),
                              item_i32(attr::foreground_color, foreground), item_i32(attr::font_style, italic),
                              item_i32(attr::font_weight, bold),         item_i32(attr::font_size, size),
                              item_i32(attr::style_width, right),        item_i32(attr::background_color, background),
                              byte_item(attr::vertical_justify, vjust)};
  s = send(w.doc, sel::set_measured, std::span(measured));
  if (!failed(s) && page_row) s = meas_fire_measured(w.doc, "fake_render", Fire::start);
  if (!failed(s) && !page_row) {
    s = meas_fire_measured(w.doc, "cell_render", Fire::plain);
    // The state is cleared before the text, so that text events do not read the cell's borders or
    // indent.
    clear_state(w.d);
    if (!failed(s)) s = write_text(w, m, added);
    if (!failed(s)) s = meas_finish_measured(w.doc, "cell_render");
  }
  clear_state(w.d);
  // The environment is closed after a failure too, to match env_start; the earlier failure is the
  // one returned.
  const Status ended = send(w.doc, sel::env_end);
  if (failed(s) || failed(ended)) return failed(s) ? s : ended;
  // Starting past the cell's own columns keeps a span made above from being counted down in its
  // first row.
  return spans_after(w, first + static_cast<size_t>(std::max(1, w.c->span)));
}

Status cell_render(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  MeasColumns* columns = meas_item_columns(count, items, cellitem::columns);
  Object* table = meas_item_obj(count, items, cellitem::table);
  if (!columns || !table || count < cellitem::count) return st::bad_item;
  GenCellData* c = gencell_data(self);
  CellRun w{self, c, gentable_data(table), c->document, meas_doc(c->document), columns, count, items};
  return render(w);
}

constexpr Method kMethods[] = {{sel::render, cell_render, Bind::instance}};
}  // namespace

// Sends a spanning cell's box again from its record alone. The short form leaves out margins,
// font, justification and text.
Status meas_announce_span(Object* document, const MeasSpan& span, bool full) {
  MeasuredDocData* d = meas_doc(document);
  Status s = send(document, sel::env_start);
  if (failed(s)) return s;
  state_of_span(d, span);
  std::vector<AttributeItem> measured = {item_i32(attr::style_width, span.right),
                                         item_i32(attr::background_color, span.background),
                                         byte_item(attr::vertical_justify, span.vjust)};
  if (full) {
    for (AttributeItem it :
         {item_i32(attr::margin_left, span.margins[0]), item_i32(attr::margin_right, span.margins[1]),
          item_i32(attr::margin_top, span.margins[2]), item_i32(attr::margin_bottom, span.margins[3]),
          byte_item(attr::horizontal_justify, span.just), item_i32(attr::foreground_color, span.foreground),
          item_i32(attr::font_style, span.italic), item_i32(attr::font_weight, span.bold),
          item_i32(attr::font_size, span.size)})
      measured.push_back(it);
  }
  s = send(document, sel::set_measured, std::span(measured));
  if (!failed(s)) s = meas_fire_measured(document, "cell_render", Fire::plain);
  // The environment ends before the text is written, unlike in render, while the state stays set
  // until the finish event has been tried.
  const Status ended = send(document, sel::env_end);
  if (!failed(s) && full && !span.text.empty()) s = meas_write_cell_text(document, span.text, false, 0);
  if (!failed(s)) s = meas_finish_measured(document, "cell_render");
  clear_state(d);
  return failed(s) ? s : ended;
}

// Fires with the override block attached, then empties the block, so values set for one event do
// not reach the next. Without measured data it is a plain meas_fire.
Status meas_fire_measured(Object* document, std::string_view event, Fire how, std::span<AttributeItem> more) {
  MeasuredDocData* d = meas_doc(document);
  MeasItems items(more.size() + 1);
  items.append(more);
  // The item points at the block itself, so the block may be emptied only after the event is sent.
  if (d) items.push(item_ptr(attr::event_style_array, d->overrides));
  const Status s = meas_fire(document, event, how, items.span());
  if (d) std::fill(std::begin(d->overrides), std::end(d->overrides), AttributeItem{});
  return s;
}

Status meas_finish_measured(Object* document, std::string_view event) {
  return meas_fire(document, event, Fire::finish, item_i32(attr::event_stack_handling, 0));
}

// A span already in the slot is deleted, so pointers to it end here. Null means a column out of
// range or no memory; render reports both as out of memory.
MeasSpan* MeasColumns::make(size_t column) {
  if (column >= slots_.size()) return nullptr;
  delete slots_[column];
  slots_[column] = new (std::nothrow) MeasSpan();
  return slots_[column];
}

// Spans with rows left stay in their slots; done ones leave the slot null, which spans_after takes
// as the end of a run.
void MeasColumns::free_done() {
  for (MeasSpan*& s : slots_)
    if (s && s->done) delete s, s = nullptr;
}

void MeasColumns::clear() {
  for (MeasSpan*& s : slots_) delete s, s = nullptr;
}

int32_t MeasColumns::live() const {
  return static_cast<int32_t>(std::count_if(slots_.begin(), slots_.end(), [](MeasSpan* s) { return s != nullptr; }));
}

int32_t meas_item_int(int32_t count, const AttributeItem* items, int32_t at, int32_t fallback) {
  return items && at < count ? item_int(items[at]) : fallback;
}

Object* meas_item_obj(int32_t count, const AttributeItem* items, int32_t at) {
  return items && at < count && items[at].type == ty::object ? items[at].v.obj : nullptr;
}

// The cast is unchecked: a pointer item at this position has to be a MeasColumns.
MeasColumns* meas_item_columns(int32_t count, const AttributeItem* items, int32_t at) {
  return items && at < count && items[at].type == ty::pointer ? static_cast<MeasColumns*>(items[at].v.ptr) : nullptr;
}

Status meastcell(ClassRequest* request) { return meas_over(request, "genio", "TCELL", kMethods); }
