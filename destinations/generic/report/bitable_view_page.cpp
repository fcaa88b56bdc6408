// GENDOC.BITABLE_VIEW: one table as document events: the notes the report
// model places, the box cell, the column headings level by level, the row
// body and the data cells with their typed values.
#include <algorithm>
#include <optional>
#include <string>

#include "destinations/generic/adapter/genoda_model.h"
#include "destinations/generic/report/bitable_view_internal.h"
#include "destinations/generic/report/cell_text.h"
#include "destinations/generic/report/heading_build.h"
#include "destinations/generic/report/heading_entries.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/report_view_internal.h"
#include "destinations/generic/report/row_heading_pass.h"
#include "host/collections/collection_tree.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace {
using genoda_model::LocalFrame;
namespace ta = table_access;

// The same limit as in bitable_string, but signed, because it is also the upper bound for a
// column's width in empty_value.
constexpr int32_t kTextLimit = 256;

Object* report_client() {
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b ? b->report_client.object : nullptr;
}

// Called before each part that may come first in the heading: a note, the box cell, a column
// heading row. The heading state in d->heads is shared by all of them, so none has to know what
// was written before it.
Status open_heading(BitableViewData* d) { return heading_view_open_heading(d->heads, d->document); }

// The table's notes, read through the table's report-model handle inside the
// table's local frame.
struct Notes {
  // Valid while the table's local frame in bitable_out_page is open. The two positions are indexes
  // into this array, with -1 for "no such note".
  ModelRef array = nullptr;
  int32_t count = 0;
  int32_t first_left = -1;
  int32_t first_bottom = -1;
};

enum class Place { none, top, bottom, left };

// A note's place; a note that is no text element, or whose position is none
// of the three, has none (the latter with a log note).
Status note_place(const Model& m, ModelRef note, Place* place) {
  *place = Place::none;
  // Such a note is passed over without a log line.
  if (!note || !m.truth(ta::kTableNotes, ta::kIsText, note)) return 0;
  const ModelRef text = m.ref(ta::kTableNotes, ta::kPosition, note);
  std::string position;
  // A note without a position is not an error: the string stays empty, matches none of the three
  // words and ends in the log note. A position that exists but cannot be read fails the page.
  if (text && !m.read_text(text, &position)) {
    host_log_error("A note's position could not be read from the report model.");
    return st::bad_item;
  }
  // The words are compared exactly, so "Top" counts as unknown.
  if (position == "top") *place = Place::top;
  else if (position == "bottom") *place = Place::bottom;
  else if (position == "left") *place = Place::left;
  else host_log_note("A note placed \"" + host_log_escaped(position) + "\" is left out of the table.");
  return 0;
}

// A note as a full-width row.
Status note_row(Object* view, BitableViewData* d, ModelRef note) {
  // The one cell covers the data columns and the row heading columns: 5 and 2 give a span of 7.
  // Its text is empty because the note itself goes along as the kept object, which format_cell
  // takes as the cell's model element.
  Status s = send(d->document, sel::row_start);
  if (!s)
    s = report_cell(view, nullptr, "", nullptr,
                    {item_i32(attr::cell_row_span, 1),
                     item_i32(attr::cell_col_span, d->cell.columns_mapped + d->heads.row_heading_columns),
                     byte_attr(attr::text_align, 'C'), bitable_model_item(attr::kept_object, note)});
  return s ? s : send(d->document, sel::row_end);
}

// Note i of the list, in a local frame of its own, written when it is placed
// `wanted` (a top note also when `left_as_top`).
Status visit_note(Object* view, BitableViewData* d, Notes* notes, int32_t i, bool body_written) {
  // A frame for each note lets its references go before the next one is read, so a long list does
  // not pile them up in the table's frame.
  LocalFrame frame(report_client(), true);
  if (failed(frame.status)) return frame.status;
  const Model m(d->model);
  const ModelRef note = m.element(notes->array, i);
  Place place = Place::none;
  if (Status s = note_place(m, note, &place)) return s;
  // The pass after the body writes the bottom notes; the others were dealt with in the first pass.
  if (body_written) return place == Place::bottom ? note_row(view, d, note) : 0;
  // The first pass just remembers where the bottom notes begin.
  if (place == Place::bottom && notes->first_bottom < 0) notes->first_bottom = i;
  // The first left note is set aside for the box cell, and further left notes are written as rows
  // like top notes. For the places top, left, left, bottom, notes 0 and 2 are written now,
  // first_left is 1 and first_bottom is 3.
  if (place == Place::left && notes->first_left < 0) {
    notes->first_left = i;
    return 0;
  }
  if (place != Place::top && place != Place::left) return 0;
  if (Status s = open_heading(d)) return s;
  return note_row(view, d, note);
}

// Reading and writing go together: the notes that belong above the table are written while the
// list is read, so this must run after the table start and before the box cell. No element or no
// list means no notes.
Status read_notes(Object* view, BitableViewData* d, ModelRef table_element, Notes* notes) {
  if (!table_element) return 0;
  const Model m(d->model);
  const ModelRef list = m.ref(ta::kTableNotes, ta::kNotes, table_element);
  if (!list) return 0;
  notes->array = m.as_array(list);
  notes->count = m.length(notes->array);
  if (notes->count < 0) return report_out_of_range("a table's note count");
  for (int32_t i = 0; i < notes->count; ++i)
    if (Status s = visit_note(view, d, notes, i, false)) return s;
  return 0;
}

Status bottom_notes(Object* view, BitableViewData* d, Notes* notes) {
  if (notes->first_bottom < 0) return 0;
  if (notes->first_bottom >= notes->count) return report_out_of_range("a note index");
  // Starts at the first bottom note and reads each place again, because the first pass did not
  // store the places. Notes between bottom notes that belong elsewhere are skipped by visit_note.
  for (int32_t i = notes->first_bottom; i < notes->count; ++i)
    if (Status s = visit_note(view, d, notes, i, true)) return s;
  return 0;
}

// The box cell, with the first "left" note inside it.
Status box_cell(Object* view, BitableViewData* d, const Notes& notes, const std::string& text,
                const StyleRecord* style) {
  LocalFrame frame(report_client(), true);
  if (failed(frame.status)) return frame.status;
  // A first_left of -1 passes this test even for an empty list, and the box cell is then written
  // without a note.
  if (notes.first_left >= notes.count) return report_out_of_range("a note index");
  const ModelRef note = notes.first_left >= 0 ? Model(d->model).element(notes.array, notes.first_left) : nullptr;
  Status s = open_heading(d);
  if (!s) s = send(d->document, sel::row_start);
  // The cell fills the corner above the row headings and beside the column headings: 2 row heading
  // columns and 3 heading rows give a cell 2 wide and 3 high. No row end is sent, since the first
  // level of column headings goes on in this row; the caller notes that in row_open.
  if (!s)
    s = report_cell(view, nullptr, text, style,
                    {byte_attr(attr::text_align, 'C'), byte_attr(attr::vertical_align, 'C'),
                     item_i32(attr::cell_col_span, d->heads.row_heading_columns),
                     item_i32(attr::cell_row_span, d->heads.column_heading_rows), bitable_model_item(attr::kept_object, note)});
  return s;
}

// The first "left" note written like a top note, when there is no box cell for it.
Status left_note_as_top(Object* view, BitableViewData* d, const Notes& notes) {
  // Called when first_left is 0 or more; the element is read again in a frame of its own because
  // the one from the first pass has closed.
  LocalFrame frame(report_client(), true);
  if (failed(frame.status)) return frame.status;
  if (notes.first_left >= notes.count) return report_out_of_range("a note index");
  Status s = open_heading(d);
  return s ? s : note_row(view, d, Model(d->model).element(notes.array, notes.first_left));
}

// A heading's text: a label's from the string manager, a level's from
// output_class_level.
Status heading_text(Object* view, BitableViewData* d, Object* node, const HeadingRecord& r, std::string* text) {
  if (r.kind == heading_kind::label) {
    *text = bitable_string(*d, r.label);
    return 0;
  }
  AttributeItem out = item_of(attr::text, ty::text);
  // Sent to the view as an event, not called directly, so the text passes through the view's
  // method table. The result is copied into `text`, cut to the limit.
  Status s = send(view, sel::output_class_level, item_obj(attr::positional, node), out);
  text->assign(out.text_view().substr(0, kTextLimit));
  return s;
}

// Just a class level with a term has a style name to pass. For other headings the handle is null,
// which format_cell reads as no style name.
AttributeItem style_handle(const HeadingRecord& r) {
  AttributeItem it = item_of(attr::override_style, ty::handle);
  it.v.ptr = r.kind == heading_kind::class_level && r.term ? reinterpret_cast<void*>(r.term->level_style) : nullptr;
  return it;
}

AttributeItem term_element(const HeadingRecord& r) {
  return bitable_model_item(attr::kept_object, r.term ? r.term->model_element : nullptr);
}

// The column headings, level by level below the per-crossing nodes.
Status column_headings(Object* view, BitableViewData* d, bool row_open) {
  // The shared walk goes through the column tree and calls back for each new row and each cell.
  // With `row_open` set, the box cell has already started the first row, and the walk is told so.
  ColumnHeadingWalk walk{d->document, d->heads.column_heading_rows,
                         [d] {
                           Status s = open_heading(d);
                           return s ? s : send(d->document, sel::row_start);
                         },
                         [view, d](Object* node, const HeadingRecord& r) -> Status {
                           // A blank placeholder covers depth_span rows and is left out when that
                           // is below 1. A heading with text covers its own level as well, hence
                           // the + 1 below: a depth_span of 2 makes a placeholder 2 rows high and
                           // a heading 3. The breadth is the number of columns in both cases.
                           if (r.kind == heading_kind::label && r.placeholder) {
                             if (r.depth_span < 1) return 0;
                             return report_cell(view, node, "", r.style,
                                                {item_i32(attr::cell_row_span, r.depth_span),
                                                 item_i32(attr::cell_col_span, static_cast<int32_t>(r.breadth)),
                                                 byte_attr(attr::text_align, 'C')});
                           }
                           std::string text;
                           if (Status s = heading_text(view, d, node, r, &text)) return s;
                           return report_cell(view, node, text, r.style,
                                              {item_i32(attr::cell_row_span, r.depth_span + 1),
                                               item_i32(attr::cell_col_span, static_cast<int32_t>(r.breadth)),
                                               byte_attr(attr::text_align, 'C'), term_element(r), style_handle(r)});
                         }};
  return report_column_headings(walk, d->heads.column_root, row_open);
}

// The value a cell shows when the data gave it none, by its column's type.
Status empty_value(BitableViewData* d, const CrossingCell& cell, AttributeItem* value, std::string* text) {
  *value = item_double(attr::positional, host_missing_value('.'));
  // Without a value column there is no type to go by, and the missing value set above stays.
  if (!cell.value) return 0;
  const OutputInterface& io = d->cell.base.view.interface_copy;
  AttributeItem column = item_of(attr::column_record, ty::v64);
  AttributeItem by_name = item_of(attr::column_name, ty::handle);
  by_name.v.ptr = reinterpret_cast<StringHandle>(cell.value->name);
  if (Status s = send(io.data, sel::col_info, by_name, column); failed(s)) return s;
  const auto* c = static_cast<const ColumnRecord*>(column.v.ptr);
  if (!c) return st::attr_not_set;
  // Chooses by type: a blank for a byte, 0 for the integer types, and the missing value from above
  // for a number. Other types get blanks to the column's width, held between 0 and 256: a width of
  // 8 gives 8 blanks, 300 gives 256 and a negative width gives none.
  switch (c->type) {
    case coltype::byte: *value = item_of(attr::positional, ty::byte); value->v.b = ' '; break;
    case coltype::i16: case coltype::i32: case coltype::i64: *value = item_i64(attr::positional, 0); break;
    case coltype::number: break;
    default:
      text->assign(static_cast<size_t>(std::clamp(c->width, 0, kTextLimit)), ' ');
      *value = item_of(attr::positional, ty::handle);
      // The blanks are in the caller's string, and the value carries a string handle made from
      // them, so value_text treats it like other text.
      value->v.ptr = yolv::yolstxt(io.string_manager, text->data(), size32(text->size()));
  }
  return 0;
}

// The text of a typed value, through the cell's format where it has one.
Status value_text(BitableViewData* d, const AttributeItem& value, const CrossingCell& cell, std::string* out) {
  const std::string missing = bitable_string(*d, reinterpret_cast<int64_t>(d->missing_text));
  // A width below 1 means that the cell has no format.
  const bool formatted = cell.format.width >= 1;
  double number = 0;
  // Bytes and strings return their text directly; the numeric types are brought to a double for
  // the shared formatting below. A type not listed gives an empty text.
  switch (value.type) {
    case ty::byte: out->assign(1, static_cast<char>(value.v.b)); return 0;
    case ty::handle: *out = bitable_string(*d, reinterpret_cast<int64_t>(value.v.ptr)); return 0;
    case ty::i16: number = value.v.i16; break;
    case ty::i32: number = value.v.i32; break;
    case ty::i64: number = static_cast<double>(value.v.i64); break;
    case ty::dbl: number = value.v.d; break;
    default: out->clear(); return 0;
  }
  if (!formatted) {
    if (host_missing_char(number)) *out = report_missing_text(missing);
    else out->clear();
    return 0;
  }
  return report_value_text(host_current_context(), number, cell, report_missing_text(missing), out);
}

// A null on either side is never the same style. Two different records count as equal when their
// style names agree.
bool same_style(const StyleRecord* a, const StyleRecord* b) {
  return a && b && (a == b || report_style_name(a) == report_style_name(b));
}

// One data cell: the crossing at (row, column) of the index maps, with the
// pending value or without one.
Status data_cell(Object* view, BitableViewData* d, int32_t row, int32_t column, const CellRecord* pending,
                 int32_t row_span) {
  const CellViewData& c = d->cell;
  // The two numbers index the cell view's maps, so they are checked before the maps are read.
  if (row < 0 || row >= c.rows_mapped || column < 0 || column >= c.columns_mapped)
    return report_out_of_range("a data cell's row or column");
  const int64_t positions = c.base.column_positions;
  // The maps turn the places on the page into crossing positions. With 5 column positions, row
  // position 2 and column position 3 give record 2 * 5 + 3 = 13. The product is computed in 64
  // bits so that large tables do not overflow.
  const int64_t index = int64_t{c.row_positions[row]} * positions + c.column_positions[column];
  // The column is tested on its own because a column position that is too large could still give
  // an index inside the array, but one that belongs to another row.
  if (c.column_positions[column] < 0 || c.column_positions[column] >= positions || index < 0 ||
      index >= c.base.crossing_record_count)
    return report_out_of_range("a data cell's crossing");
  const auto& cell = *reinterpret_cast<const CrossingCell*>(c.base.crossing_records + index * kCrossingRecordSize);
  const StyleRecord* style = &cell.style;
  AttributeItem value{};
  std::string blank;
  Status s = 0;
  if (pending) {
    value = pending->value;
  } else {
    // The missing style takes the place of the data style alone; a cell with a style of its own
    // keeps it.
    if (same_style(style, d->data_style) && d->missing_style) style = d->missing_style;
    if ((s = empty_value(d, cell, &value, &blank))) return s;
  }
  std::string text;
  if ((s = value_text(d, value, cell, &text))) return s;
  AttributeItem style_name = item_of(attr::override_style, ty::handle);
  // The pending record's text handle travels as the style name, which format_cell resolves. A cell
  // without a value passes null.
  style_name.v.ptr = pending ? pending->text : nullptr;
  return report_cell(view, nullptr, text, style,
                     {item_i32(attr::cell_row_span, row_span), byte_attr(attr::text_align, 'R'),
                      byte_attr(attr::vertical_align, 'B'), style_name});
}


Status row_header(Object* view, Object* node, bool* wrote) {
  // Starts as "not written", so a method that leaves the item alone counts as having written
  // nothing.
  AttributeItem written = item_flag(attr::header_written, 0);
  Status s = send(view, sel::format_row_header, item_obj(attr::positional, node), written);
  *wrote = item_int(written) != 0;
  return s;
}

Status data_row_event(Object* view, int32_t span) {
  // Comes back through the format_data_row method to bitable_data_row, which also records the span
  // in last_row_span.
  return send(view, sel::format_data_row, item_i32(attr::cell_row_span, span));
}
}  // namespace

Status bitable_data_row(Object* view, BitableViewData* d, int32_t row_span) {
  CellViewData& c = d->cell;
  for (int32_t column = 0; column < c.columns_mapped; ++column) {
    Status s = 0;
    // The cell view holds one pending cell at a time, and cell_counter numbers the places written
    // so far. With 3 columns and a pending index of 4, places 0 to 3 are written without a value
    // and place 4, row 1 and column 1, takes the pending one.
    if (c.current && c.current_index <= d->heads.cell_counter) {
      // The record, row and column are copied first, because next_cell moves the cell view on and
      // changes what c.current refers to.
      const CellRecord pending = *c.current;
      const int32_t row = c.current_row, at = c.current_column;
      if ((s = send(view, sel::next_cell)) || (s = data_cell(view, d, row, at, &pending, row_span))) return s;
    } else if ((s = data_cell(view, d, d->heads.data_row_counter, column, nullptr, row_span))) {
      return s;
    }
    ++d->heads.cell_counter;
  }
  // bitable_row_dim reads this after the event: 2 tells it that the row of the next closing leaf
  // is already covered.
  d->heads.last_row_span = row_span;
  return 0;
}

Status bitable_row_header(Object* view, BitableViewData* d, Object* node, bool* wrote) {
  *wrote = false;
  const HeadingRecord* r = report_node_record(node);
  if (!r) return report_out_of_range("a heading node without its record");
  // Groups and headings with a negative depth span have no cell of their own; `wrote` stays false
  // for them.
  if (r->kind == heading_kind::group || r->depth_span < 0) return 0;
  if (r->kind == heading_kind::label && r->placeholder) {
    const bool spanning = (r->flags & heading_flag::spanning) != 0;
    const bool class_variable = r->term && r->term->type == term_type::class_variable;
    bool written = d->heads.row_heading_columns >= 1;
    // A class variable's placeholder below level 0 needs the spanning flag. Other placeholders
    // need a depth, the blank-label option, the spanning flag or level 0. A class variable's
    // placeholder at level 0 is written whenever there is a row heading column.
    if (class_variable && r->level_index != 0) written = written && spanning;
    else if (!class_variable)
      written = written && (r->depth_span > 0 || d->keep_blank_labels || spanning || r->level_index == 0);
    if (!written) return 0;
    *wrote = true;
    // Rows and columns change roles compared with the column headings: the breadth counts rows
    // here and the depth counts columns.
    return report_cell(view, node, "", r->style,
                       {item_i32(attr::cell_row_span, static_cast<int32_t>(r->breadth)),
                        item_i32(attr::cell_col_span, r->depth_span), byte_attr(attr::text_align, 'C')});
  }
  std::string text;
  if (Status s = heading_text(view, d, node, *r, &text)) return s;
  *wrote = true;
  // The + 1 counts the heading's own column: a depth_span of 1 and a breadth of 4 make a cell 2
  // columns wide and 4 rows high.
  return report_cell(view, node, text, r->style,
                     {item_i32(attr::cell_row_span, static_cast<int32_t>(r->breadth)),
                      item_i32(attr::cell_col_span, r->depth_span + 1), byte_attr(attr::vertical_align, 'T'),
                      byte_attr(attr::text_align, 'L'), term_element(*r), style_handle(*r)});
}

// The row headings and data rows, walking the row tree depth first (the
// column tree when the layout is transposed). A leaf that takes a row place
// closes its row with the data cells, and a heading over several data rows
// adds a row for each further one. Under a negative layout code a class
// variable's label written as a row of its own makes the next closing leaf's
// data cells span two rows; the row they cover, that of the closing leaf
// after it, gets only its row end.
Status bitable_row_dim(Object* view, BitableViewData* d) {
  Object* doc = d->document;
  Status s = 0;
  // The heading must be open at this point; bitable_out_page opens it before it sends the event,
  // even when nothing was written in it.
  if ((s = send(doc, sel::head_end))) return s;
  d->heads.heading_open = 0;
  if ((s = send(doc, sel::body_start)) || (s = send(doc, sel::row_start))) return s;
  Object* root = d->cell.base.transposed ? d->heads.column_root : d->heads.row_root;
  TreePreorder walk(root);
  // The first row was started just above, so the first headings and their data cells go into it.
  bool row_open = true;
  bool spanning = false;  // a class variable's own row waits for its data cells
  // A 2 left from the page before would make the first closing leaf end its row without data
  // cells.
  d->heads.last_row_span = 1;
  while (Object* node = walk.next()) {
    const bool leaf = tree_data(node)->first_child == nullptr;
    const HeadingRecord* r = report_node_record(node);
    if (!r) return report_out_of_range("a heading node without its record");
    bool wrote = false;
    if ((s = row_header(view, node, &wrote))) return s;
    if (d->row_layout < 0 && wrote && heading_is_class_label(*r)) spanning = true;
    // A node that does not close the row leaves it open, and the headings that follow are written
    // into the same row.
    if (!leaf || r->kind == heading_kind::group ||
        !report_leaf_closes_row(d->row_layout, d->keep_blank_labels != 0, *r, wrote))
      continue;
    // In a trace, a class label written alone sets `spanning`, the next closing leaf writes data
    // cells of span 2, and the closing leaf after it comes here: the span goes back to 1, and
    // neither data cells nor data_row_counter change for the covered row.
    if (d->heads.last_row_span == 2) {
      d->heads.last_row_span = 1;  // the row the spanning row's data cells cover
    } else {
      if ((s = data_row_event(view, spanning ? 2 : 1))) return s;
      spanning = false;
      ++d->heads.data_row_counter;
    }
    if ((s = send(doc, sel::row_end))) return s;
    // A leaf of breadth 3 gets two further rows after its own, each with data cells alone because
    // its heading spans them. This is skipped right after a row of span 2, since the next row is
    // already covered.
    if (d->heads.last_row_span != 2) {
      for (uint32_t more = 1; more < r->breadth; ++more) {
        if ((s = send(doc, sel::row_start)) || (s = data_row_event(view, 1)) || (s = send(doc, sel::row_end)))
          return s;
        ++d->heads.data_row_counter;
      }
    }
    row_open = false;
    // Starts a new row when more nodes follow and this leaf wrote a heading, when the next row is
    // covered by a span, or when blank labels are dropped and the leaf is no class variable's
    // label. Otherwise no row is open, and the walk goes on without one.
    if (walk.more() && (wrote || d->heads.last_row_span == 2 || (!d->keep_blank_labels && !heading_is_class_label(*r)))) {
      if ((s = send(doc, sel::row_start))) return s;
      row_open = true;
    }
  }
  // Closes a row that the last nodes left open, so that row starts and ends match when the body
  // ends.
  if (row_open) s = send(doc, sel::row_end);
  return s;
}

Status bitable_out_page(Object* view, BitableViewData* d) {
  // This frame stays open for the whole page because the note array read from the table element is
  // used again for the bottom notes.
  LocalFrame frame(report_client(), true);
  if (failed(frame.status)) return frame.status;
  // All three start anew for each page: the counters pair places in the body with the pending
  // cells, and the flag tells whether the heading still has to be opened.
  d->heads.cell_counter = 0;
  d->heads.data_row_counter = 0;
  d->heads.heading_open = 0;
  AttributeItem t[5] = {item_of(attr::box_text, ty::handle), item_of(attr::box_style, ty::v64),
                        item_of(attr::style, ty::v64), item_of(attr::kept_object, ty::v64),
                        item_of(attr::continue_region, ty::flag)};
  Status s = send(d->cell.base.report_table, sel::get_attrs, std::span<AttributeItem>(t));
  if (failed(s)) return s;
  const auto* box_style = static_cast<const StyleRecord*>(t[1].v.ptr);
  const auto* table_style = static_cast<const StyleRecord*>(t[2].v.ptr);
  // A continued table's caption below it takes the template's "AfterCaption".
  AttributeItem after = item_of(0, ty::v64);
  // A table that is not continued skips this, and a null pointer goes to pre_table as the style.
  if (item_int(t[4]) &&
      failed(s = send(d->cell.base.view.interface_copy.templ, sel::make_style, after,
                      item_text(attr::name, "AfterCaption"))))
    return s;
  // The order is the one pre_table reads: the heading-open answer, the caption style, the table
  // style, the continuation flag.
  AttributeItem pre[4] = {item_i32(attr::positional, 0), item_ptr(attr::positional, after.v.ptr),
                          item_ptr(attr::positional, const_cast<StyleRecord*>(table_style)),
                          item_i32(attr::positional, item_int(t[4]))};
  if ((s = send(view, sel::pre_table, std::span<AttributeItem>(pre)))) return s;
  d->heads.heading_open = item_int(pre[0]) != 0;
  Notes notes;
  // Follows pre_table because top notes are written during the read and need the table start
  // before them.
  if ((s = read_notes(view, d, t[3].v.ptr, &notes))) return s;
  const bool has_row = d->cell.base.row_crossing != nullptr;
  bool row_open = false;
  // The corner exists when the table has a row dimension and at least one row heading column and
  // one column heading row.
  if (has_row && d->heads.row_heading_columns >= 1 && d->heads.column_heading_rows >= 1) {
    const std::string box = bitable_string(*d, reinterpret_cast<int64_t>(t[0].v.ptr));
    if ((s = box_cell(view, d, notes, box, box_style))) return s;
    row_open = true;
  } else if (notes.first_left >= 0 && (s = left_note_as_top(view, d, notes))) {
    // A table without a box cell still shows its first left note.
    return s;
  }
  // In a transposed table bitable_row_dim walks the column tree as row headings, so no column
  // headings are written here, and a row that the box cell left open is closed instead.
  if (!d->cell.base.transposed) {
    if ((s = column_headings(view, d, row_open))) return s;
  } else if (row_open && (s = send(d->document, sel::row_end))) {
    return s;
  }
  Object* doc = d->document;
  if (has_row || d->cell.base.transposed) {
    // bitable_row_dim sends the end of the heading without a test, so the heading is opened first
    // if nothing has done so.
    if ((!d->heads.heading_open && (s = open_heading(d))) || (s = send(view, sel::format_row_dim))) return s;
  } else {
    // Without a row dimension the heading is ended just when something opened it. The body is then
    // a plain list with one data row for each mapped row; with 3 mapped rows data_row_counter runs
    // from 0 to 3.
    if (d->heads.heading_open && (s = send(doc, sel::head_end))) return s;
    d->heads.heading_open = 0;
    if ((s = send(doc, sel::body_start))) return s;
    for (int32_t row = 0; row < d->cell.rows_mapped; ++row) {
      if ((s = send(doc, sel::row_start)) || (s = data_row_event(view, 1)) || (s = send(doc, sel::row_end))) return s;
      ++d->heads.data_row_counter;
    }
  }
  // Written before the body ends, so the bottom notes are the last rows of the body.
  if ((s = bottom_notes(view, d, &notes))) return s;
  if ((s = send(doc, sel::body_end))) return s;
  return send(doc, sel::table_end);
}
