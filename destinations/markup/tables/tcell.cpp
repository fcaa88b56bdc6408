// MARKUP.TCELL: a generic cell that becomes one tagset event with 33 items
// (value, raw value, spans, widths, format and descriptions). Before its
// event it sends the row-span fills of the columns a span from above covers,
// and while its table's reserved place is open it writes its cell
// description there; after its end it sends the fills of the columns it
// spans. What its end resends is what its start stored on the cell.
#include <bit>
#include <span>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/text/cell_clean.h"
#include "destinations/markup/classes.h"
#include "destinations/markup/document/document.h"
#include "destinations/markup/document/event_send.h"
#include "destinations/markup/tables/cell_raw.h"
#include "destinations/markup/tables/part_events.h"
#include "destinations/markup/tables/table_levels.h"

namespace {

int32_t g_offset = 0;

// The stored texts and integers of the text-output cell.
enum Text { name, label, dname, value, missing, kept, kTexts };
enum Int { colwidth, col_id, scale, precision, type, kInts };
std::string decimal(int32_t n) { return std::to_string(n); }

// A text item that hands over the whole text (a long one ends in a zero
// byte, which `keep` provides).
AttributeItem whole_text(int16_t id, std::string_view text, std::vector<std::string>& keep) {
  if (text.size() < 0xFFFF) return item_text(id, text);
  keep.emplace_back(text);
  return item_text(id, keep.back());
}

struct Cell {
  explicit Cell(Object* self) : g(gencell_data(self)), t(markup_cell_level(self)), doc(g->document), self(self) {}
  GenCellData* g;
  GenioTcellData* t;
  Object* doc;
  Object* self;

  std::string_view text(Text k) const { return textout::owned_view(t->texts[k]); }
  // The cell object serves every cell of its row: a text the same as the
  // previous cell's (a column's name and labels down a column) stays.
  Status set(Text k, std::string_view v) const {
    return text(k) == v ? 0 : textout::owned_set(self->pool, &t->texts[k], v);
  }
  int32_t span() const { return g->span > 1 ? g->span : 1; }
  Status empty(int32_t event, std::initializer_list<AttributeItem> items = {}, bool styled = false) const {
    return markup_event(doc, {event, EventMode::empty, styled}, items);
  }
};

// Which of the items (at most 64) a call reading `reads` sees, as bits by place.
template <size_t N>
uint64_t seen_items(const AttributeItem (&items)[N], const VariablesRead& reads) {
  static_assert(N <= 64);
  uint64_t bits = 0;
  for (size_t k = 0; k < N; ++k)
    if (event_item_seen(items[k].id, reads)) bits |= uint64_t{1} << k;
  return bits;
}

// The cell's event with only the items that set a variable the event can
// read (the bits of seen_items): the others would change nothing.
template <size_t N>
Status send_seen(Object* doc, EventSend call, const AttributeItem (&items)[N], uint64_t seen_bits) {
  AttributeItem seen[N];
  size_t n = 0;
  // By the set bits only: an event mostly reads a few of its items.
  for (uint64_t bits = seen_bits; bits != 0; bits &= bits - 1) seen[n++] = items[std::countr_zero(bits)];
  return markup_event(doc, call, std::span<const AttributeItem>(seen, n));
}

// The cell event's items are the same ids for every cell: what a read set
// sees of them is worked out once for each set a thread meets in a row.
uint64_t cell_items_seen(const AttributeItem (&items)[33], const VariablesRead& reads) {
  struct Memo {
    VariablesRead reads;
    uint64_t bits = 0;
    bool made = false;
  };
  thread_local Memo memo;
  if (!memo.made || !(memo.reads == reads)) memo = {reads, seen_items(items, reads), true};
  return memo.bits;
}

// What cell_start reads of its items and works out before it sends.
struct CellStart {
  std::string row, colstart, colend, colspan, rowspan;
  int32_t data_row = 0;
  int64_t handle = 0;
  ColumnSpec* row_column = nullptr;  // where the row stood when the cell was placed
  int32_t value_length = 0;          // before cleaning
  bool no_wrap = false;
  CellRaw raw;
  VariablesRead reads;  // what the cell's event can read
};

Status store_attributes(const Cell& c, const ev::cell_start& in) {
  const std::string_view texts[] = {in.name.text(), in.label.text(), in.column_label.text()};
  for (Text k : {name, label, dname})
    if (Status s = c.set(k, texts[k]); failed(s)) return s;
  c.t->ints[colwidth] = in.value_byte_length.i32(-1);
  c.t->ints[col_id] = in.column_position.i32(-1);
  c.t->ints[scale] = in.format_width.i32(-1);
  c.t->ints[precision] = in.decimals_code.i32(-1);
  c.t->ints[type] = in.value_type.i32(0);
  return 0;
}

// The spans and numbers of the cell's columns as the event's texts. The
// first column and the row, set for every cell, are written out only when
// the cell's event or its description can read them.
void span_texts(const Cell& c, const ev::cell_start& in, CellStart& cs) {
  cs.handle = in.reference_out.i64(0);
  const bool described = cs.handle != 0;
  const int32_t start = c.g->first_column ? c.g->first_column->number : 0;
  if (described || event_item_seen(attr::first_span_column, cs.reads)) cs.colstart = decimal(start);
  if (c.span() > 1) cs.colend = decimal(start + c.span() - 1), cs.colspan = decimal(c.span());
  if (c.g->row_span > 1) cs.rowspan = decimal(c.g->row_span);
  if (described || event_item_seen(attr::event_row, cs.reads)) cs.row = decimal(in.event_row.i32(0));
  cs.data_row = in.event_data_row.i32(0);
  auto* skipped = static_cast<ColumnSpec*>(in.first_skipped.ptr());
  cs.row_column = skipped ? skipped : c.g->first_column;
}

// The value text: cut to one blank when it is blanks only, then cleaned or
// split when the rule says so.
Status value_text(const Cell& c, const ev::cell_start& in, CellStart& cs) {
  const AttributeItem* text = in.cell_text.item();
  if (!text) return c.set(value, {});
  // Read whole: a text of 64 KiB or more is one that ends in a zero byte.
  std::string_view v = textout::item_text_of(*text);
  cs.value_length = static_cast<int32_t>(std::min<size_t>(v.size(), INT32_MAX));
  cs.no_wrap = genio_cell_negative(v);
  if (!v.empty() && v.find_first_not_of(' ') == std::string_view::npos) v = v.substr(0, 1);
  const AttributeItem* blank_slot = c.g->style ? gen_slot_item(c.g->style, attr::blank_mode) : nullptr;
  const int32_t blank = blank_slot ? gen_slot_int(*blank_slot) : 0;
  const CellValueRule rule{gencell_given_width(c.g), in.text_flags.i32(0), in.print_directives.i32(1) != 0, blank != 0,
                           in.control.i32(0) != 0, in.formatted_value.item() != nullptr};
  std::string_view written;
  Status s = genio_cell_value(c.doc, v, rule, &written);
  return failed(s) ? s : c.set(value, written);
}

// The cell's description at the table's reserved place: first those of the
// columns a span from above covers before it.
Status cell_spec(const Cell& c, const CellStart& cs) {
  if (cs.handle == 0 || !markup_doc(c.doc)->cellspec_event) return 0;
  Status s = markup_start_insertion(c.doc, cs.handle, true);
  ColumnSpec* col = cs.row_column;
  if (markup_covered(col)) {
    while (col && col != c.g->first_column && !failed(s)) {
      if (col->number > 1 && failed(s = c.empty(cellevent::cellspecsep))) return s;
      if (failed(s = c.empty(cellevent::cellspec, {}, true))) return s;
      s = markup_over_span(col, [&] { return c.empty(cellevent::cellspecspan); });
    }
  }
  const int32_t start = c.g->first_column ? c.g->first_column->number : 0;
  if (!failed(s) && start > 1) s = c.empty(cellevent::cellspecsep);
  if (!failed(s))
    s = c.empty(cellevent::cellspec,
                {item_i32(attr::event_own_style_only, 1), item_text(attr::event_row, cs.row),
                 item_i32(attr::event_data_row, cs.data_row), item_text(attr::first_span_column, cs.colstart),
                 item_text(attr::last_span_column, cs.colend), item_text(attr::cell_col_span, cs.colspan),
                 item_text(attr::cell_row_span, cs.rowspan), item_i32(attr::event_clean_off, 0),
                 item_i32(attr::table_section, -1), item_i32(attr::value_type, c.t->ints[type])});
  for (int32_t k = 1; k < c.span() && !failed(s); ++k) s = c.empty(cellevent::cellspecspan);
  return failed(s) ? s : markup_end_insertion(c.doc);
}

// The row-span fills of the columns a span from above covers before the cell.
Status row_span_fills(const Cell& c, const CellStart& cs) {
  ColumnSpec* col = cs.row_column;
  if (!markup_covered(col) || col == c.g->first_column) return 0;
  Status s = 0;
  while (col && col != c.g->first_column && !failed(s)) {
    if (col->number > 1 && failed(s = c.empty(cellevent::rowspanfillsep))) return s;
    const int32_t span = col->col_span > 1 ? col->col_span : 1;
    s = c.empty(cellevent::rowspancolspanfill, {item_i32(attr::cell_col_span, span)});
    // One fill a covered column, so a row has as many places as its table.
    if (!failed(s))
      s = markup_over_span(col,
                           [&] { return c.empty(cellevent::rowspanfill, {item_text(attr::scalar_value, "SKIP")}); });
  }
  return s;
}

Status cell_event(const Cell& c, const ev::cell_start& in, const CellStart& cs) {
  std::vector<std::string> keep;
  const int32_t no_wrap = cs.no_wrap ? 1 : in.no_wrap.i32(0);
  const AttributeItem sent[] = {
      item_i32(attr::event_clean_off, 1),
      whole_text(attr::scalar_value, c.text(value), keep),
      item_text(attr::raw_value, cs.raw.rawvalue),
      item_text(attr::format_name_text, in.format_name_text.text()),
      item_i32(attr::format_width, c.t->ints[scale]),
      item_i32(attr::decimals_code, c.t->ints[precision]),
      item_i32(attr::raw_text_length, in.raw_text_length.i32(0)),
      in.raw_text && in.raw_text.text().empty() && in.raw_text.ptr()
          ? item_text(attr::raw_text,
                      std::string_view(static_cast<const char*>(in.raw_text.ptr()),
                                       static_cast<size_t>(std::max(0, in.unformatted_length.i32(0)))))
          : item_text(attr::raw_text, in.raw_text.text()),
      item_i32(attr::unformatted_type, in.unformatted_type.i32(0)),
      item_text(attr::missing_value_text, cs.raw.missing),
      item_text(attr::event_row, cs.row),
      item_i32(attr::event_data_row, cs.data_row),
      item_text(attr::first_span_column, cs.colstart),
      item_text(attr::last_span_column, cs.colend),
      item_text(attr::cell_col_span, cs.colspan),
      item_i32(attr::value_byte_length, c.t->ints[colwidth]),
      item_i32(attr::column_position, c.t->ints[col_id]),
      item_text(attr::cell_row_span, cs.rowspan),
      item_text(attr::column_label, c.text(dname)),
      item_text(attr::name, c.text(name)),
      item_i32(attr::event_clean_off, 0),
      item_text(attr::label, c.text(label)),
      item_text(attr::alt_text, in.alt_text.text()),
      item_text(attr::long_desc, in.long_desc.text()),
      item_text(attr::abbrev, in.abbrev.text()),
      item_text(attr::acronym, in.acronym.text()),
      item_i32(attr::table_section, c.g->section),
      item_i32(attr::no_wrap, no_wrap),
      item_i32(attr::first_stacked_value, in.first_stacked_value.i32(0)),
      item_i32(attr::last_stacked_value, in.last_stacked_value.i32(0)),
      item_text(attr::prefix, in.prefix.text()),
      item_text(attr::next_merged_text, in.next_merged_text.text()),
      item_i32(attr::value_type, c.t->ints[type]),
  };
  static_assert(std::size(sent) == 33);
  return send_seen(c.doc, {c.t->cell_event}, sent, cell_items_seen(sent, cs.reads));
}

// The cell's finish event: what its start stored, sent again.
Status cell_finish(const Cell& c) {
  std::vector<std::string> keep;
  const AttributeItem stored[] = {
      item_text(attr::name, c.text(name)),
      item_text(attr::label, c.text(label)),
      item_text(attr::column_label, c.text(dname)),
      whole_text(attr::scalar_value, c.text(value), keep),
      item_text(attr::missing_value_text, c.text(missing)),
      item_i32(attr::table_section, c.g->section),
      item_i32(attr::value_byte_length, c.t->ints[colwidth]),
      item_i32(attr::column_position, c.t->ints[col_id]),
      item_i32(attr::format_width, c.t->ints[scale]),
      item_i32(attr::value_type, c.t->ints[type]),
      item_i32(attr::decimals_code, c.t->ints[precision]),
      item_text(attr::raw_level_value, c.text(kept)),
  };
  return send_seen(c.doc, {c.t->cell_event, EventMode::finish}, stored,
                   seen_items(stored, markup_event_reads(c.doc, c.t->cell_event)));
}

YOL_METHOD(tcell_new) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  markup_cell_level(items[0].v.obj)->cell_event = cellevent::data;
  return s;
}

YOL_METHOD(cell_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::cell_start, markup_items(count, items));
  if (failed(s)) return s;
  const Cell c(self);
  CellRecord local;
  const ev::cell_start& in = CellRecord::received(local, count, items).in;
  c.t->cell_event = in.element_event.i32(c.t->cell_event);
  if (failed(s = store_attributes(c, in))) return s;
  CellStart cs;
  cs.reads = markup_event_reads(c.doc, c.t->cell_event);
  // The Base64 text is made only for an event that can read it: as the
  // start's raw value, or in the finish's 2660, which holds its first bytes.
  const int32_t unformatted = in.unformatted_type.i32(0);
  const bool encode = markup_cell_raw_told(c.t->ints[type], unformatted) &&
                      (event_item_seen(attr::raw_value, cs.reads) || markup_event_has_list(c.doc, c.t->cell_event, true));
  cs.raw = markup_cell_raw(c.t->ints[type], unformatted, in.raw_value.ptr(), in.raw_length.i32(0), encode);
  span_texts(c, in, cs);
  if (failed(s = value_text(c, in, cs))) return s;
  if (failed(s = c.set(kept, cs.raw.kept)) || failed(s = c.set(missing, cs.raw.missing))) return s;
  if (failed(s = cell_spec(c, cs)) || failed(s = row_span_fills(c, cs))) return s;
  if (failed(s = cell_event(c, in, cs))) return s;
  genio_doc(c.doc)->written = cs.value_length != 0 ? 1 : 0;
  return 0;
}

YOL_METHOD(cell_end) {
  TraceGuard trace(self, context, selector);
  const Cell c(self);
  Status s = 0;
  if (genio_doc(c.doc)->written == 0 &&
      failed(s = c.empty(cellevent::cell_is_empty, {item_i32(attr::table_section, c.g->section)})))
    return s;
  if (markup_event_would_run(c.doc, c.t->cell_event, true) && failed(s = cell_finish(c))) return s;
  if (failed(s = send_to(self, context->parent, sel::cell_end, markup_items(count, items)))) return s;
  for (int32_t k = 1; k < c.span() && !failed(s); ++k) {
    s = c.empty(cellevent::colspanfillsep);
    if (!failed(s)) s = c.empty(cellevent::colspanfill);
  }
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, tcell_new, Bind::class_method},
    {sel::cell_start, cell_start, Bind::instance},
    {sel::cell_end, cell_end, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

GenioTcellData* markup_cell_level(Object* cell) { return genio_level_at<GenioTcellData>(cell, g_offset); }

Status muptcell(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = markup_genio_parent("tcell", &parent);
  if (failed(s)) return s;
  g_offset = genio_level_offset<GenioTcellData>(parent);
  return setup_class(request, {"MARKUP", "TCELL", "GENIO.TCELL", kModules, {}, parent->layout->instance_size},
                     kMethods);
}
