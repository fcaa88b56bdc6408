// GENDOC.REPORT_VIEW: set-up, the cell walk, the page and the cell events.
// The page's layout is in report_view_page.cpp.
#include "destinations/generic/report/report_view.h"

#include <algorithm>
#include <cstring>

#include "destinations/generic/report/cell_text.h"
#include "destinations/generic/report/heading_build.h"
#include "destinations/generic/report/heading_entries.h"
#include "destinations/generic/report/heading_tree.h"
#include "destinations/generic/report/heading_view.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/row_heading_pass.h"
#include "destinations/generic/report/view_methods.h"
#include "host/classes/object_services.h"
#include "destinations/generic/report/report_view_internal.h"
#include "host/collections/collection_tree.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

namespace {
ReportViewData* data(Object* self, ClassRecord* context) { return data_of<ReportViewData>(self, context); }

// The function holds a reference to d, so it can be used only while the view's data exists.
LabelText label_fn(const ReportViewData& d) {
  return [&d](int64_t handle) { return report_label_text(d, handle); };
}

// The row dimension when the table has one, the column dimension; blank
// labels keep a heading level in both when the table asks for it.
HeadingDimensions dimensions(const ReportViewData& d) {
  const ReportCellViewState& c = d.cell;
  const bool keep = c.options.keep_blank_labels != 0;
  // The result points into d and copies no crossings, so it can be made afresh for each cell. A
  // null rows pointer is what makes the heading routines leave out the row tree.
  return {c.has_row ? &c.rows : nullptr, &c.columns, c.options.row_level_flags, c.options.column_level_flags,
          keep, keep, label_fn(d)};
}

// A paged table's pages go into a folder of the adapter's contents, when it
// keeps one (an adapter that does not know the attribute keeps none).
Status open_contents_level(ReportViewData* d) {
  // A failed get_attrs is taken as an adapter without contents and answers 0, whereas a list_start
  // that fails is reported to view_setup.
  AttributeItem contents = item_obj_out(attr::contents_flag);
  if (!d->cell.adapter || failed(send(d->cell.adapter, sel::get_attrs, contents)) || contents.type != ty::object ||
      !contents.v.obj)
    return 0;
  Status s = send(contents.v.obj, sel::list_start, item_text(attr::style, "ContentFolder"));
  // Stored only once list_start has succeeded, so view_delete sends list_end just for a level that
  // was really opened.
  if (!failed(s)) d->contents = contents.v.obj;
  return s;
}

Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  // The parent's set-up comes first, and its failure ends the method before the cell state is read
  // or any heading block is taken.
  if (Status s = send_to(self, context->parent, selector, std::span<AttributeItem>(items, static_cast<size_t>(std::max(count, 0)))); failed(s))
    return s;
  ReportViewData* d = data(self, context);
  // Tells output_page to send no page break before the first page it writes.
  d->first_page = 1;
  const ReportCellViewState& c = d->cell;
  // A term gives at most a label and a level entry, and a filler per level.
  const int32_t scratch = 2 * std::max(report_most_terms(c.rows), report_most_terms(c.columns)) + 2;
  // One scratch buffer serves both dimensions, so the larger one sets its size: with at most 3
  // terms in a row crossing and 4 in a column crossing it has 2 * 4 + 2 = 10 records.
  if (Status s = heading_view_setup(self, d->heads, scratch, dimensions(*d))) return s;
  return c.has_page ? open_contents_level(d) : 0;
}

// Merges the headings of one cell. Item 0 points at the cell inside the view's own cell array,
// item 1 at the class level numbers, of which level_count are read.
Status process_level(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  Items in(count, items);
  if (in.size() < 2) return st::bad_item;
  const auto* cell = static_cast<const CrossingCell*>(in[0].v.ptr);
  const ReportCellViewState& c = d->cell;
  // The position is worked out from the address, so a pointer outside the array has to be refused
  // before the subtraction.
  if (!cell || cell < c.cells || cell >= c.cells + c.cell_count) return report_out_of_range("a cell of the walk");
  const int32_t index = static_cast<int32_t>(cell - c.cells);
  // Cells lie row by row: with 4 columns, cell 11 is column 3 of row 2, both counted from 0.
  const int32_t column = index % c.columns.count, row = index / c.columns.count;
  const auto* levels = static_cast<const int64_t*>(in[1].v.ptr);
  // A null pointer gives an empty span, whatever level_count says.
  std::span<const int64_t> numbers(levels, levels ? static_cast<size_t>(c.level_count) : 0u);
  return heading_view_update(self, d->heads, dimensions(*d),
                             {row, column, numbers, c.page_pool, c.options.keep_blank_labels != 0});
}

// The per-row and per-column heading arrays a page needs: only when a cell
// takes its style from a row or a column heading.
Status page_arrays(Object* self, ClassRecord* context, ReportViewData* d) {
  const ReportCellViewState& c = d->cell;
  // Cleared on each page, since the arrays are taken from the page pool and a page that needs none
  // must not see those of an earlier page.
  d->row_headings = nullptr;
  d->column_headings = nullptr;
  d->current_row = nullptr;
  bool rows = false, columns = false;
  for (int32_t i = 0; i < c.cell_count; ++i) {
    // A cell without this flag asks for no array, whatever its style_source holds.
    if (!(c.cells[i].style.flags & style_flag::from_heading)) continue;
    rows |= c.cells[i].style_source == style_source::row_heading;
    columns |= c.cells[i].style_source == style_source::column_heading;
  }
  // Asks for at least one element, so a count of 0 still gives a block and null can mean lack of
  // memory alone. The block is zeroed, so an entry nobody has filled reads as null.
  auto take = [&](int32_t n, size_t size) -> void* {
    const int64_t bytes = int64_t{std::max(n, 1)} * static_cast<int64_t>(size);
    void* block = pool_alloc(c.page_pool, bytes);
    if (!block && !failed(send(self, sel::make_room))) block = pool_alloc(c.page_pool, bytes);
    if (block) std::memset(block, 0, static_cast<size_t>(bytes));
    return block;
  };
  // Without a row dimension the array stays null even when a cell names a row heading as its
  // source.
  if (rows && c.has_row && !(d->row_headings = static_cast<Object**>(take(c.data_rows, sizeof(Object*))))) {
    xobmksb(context, sel::output_page);
    return kPageArrayMemory;
  }
  if (columns && !(d->column_headings = static_cast<const HeadingRecord**>(take(c.data_columns, sizeof(HeadingRecord*))))) {
    xobmksb(context, sel::output_page);
    return kPageArrayMemory;
  }
  return 0;
}

// Runs after page_arrays, because it hands on the array taken there. The span stays empty when no
// cell of the page needs a row heading's style.
Status row_pass(Object* self, ReportViewData* d) {
  if (!d->heads.row_root) return 0;
  const ReportCellViewState& c = d->cell;
  std::span<Object*> per_row;
  if (d->row_headings) per_row = {d->row_headings, static_cast<size_t>(c.data_rows)};
  return report_row_heading_pass(
      {d->heads.row_root, &c.rows, c.options.row_layout, c.level_count, c.styles.row_header, c.page_pool, per_row, self});
}

Status output_page(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  Status s = 0;
  // A skipped page writes nothing and leaves first_page as it was, but its headings were merged
  // all the same, so the trees are still emptied below.
  if (!d->cell.skip) {
    // The break is sent ahead of a page, not after it, so no empty page follows the last one. For
    // example, three written pages cause two breaks.
    if (!d->first_page) {
      if (d->cell.options.page_break_as_body && d->cell.new_file_mode != 2)
        s = send(d->cell.adapter, sel::new_body, item_i32(attr::positional, 2));
      else
        s = send(d->cell.adapter, sel::new_page, item_i32(attr::page_begin, 1));
      if (failed(s)) return s;
    }
    // The order matters: the row pass uses the arrays, and both must be done before
    // report_out_page writes the page. The first nonzero status ends the method.
    if ((s = page_arrays(self, context, d)) || (s = row_pass(self, d))) return s;
    s = report_out_page(self, d);
    // Done before the status is tested, so a page that fails while being written does not leave
    // its duplicates on the list.
    heading_view_drop_duplicates(d->heads);
    if (s) return s;
    d->first_page = 0;
  }
  heading_view_end_page(d->heads);
  return 0;
}

// Writes what precedes the table's rows: association, captions, table start, column
// specifications. Item 0 receives 0, item 1 says whether the heading goes in the box, 2 is the
// heading, 3 the style of the continuation note, 4 the table's style, and 5 says whether the table
// is continued.
Status pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  Items in(count, items);
  if (in.size() < 6) return st::bad_item;
  answer_i32(in[0], 0);
  const bool in_box = in[1].v.i32 != 0;
  const std::string_view heading = in[2].text_view();
  const auto* after_style = static_cast<const StyleRecord*>(in[3].v.ptr);
  const auto* table_style = static_cast<const StyleRecord*>(in[4].v.ptr);
  const bool continued = in[5].v.i32 != 0;
  Object* doc = d->cell.document;
  Status s = 0;
  // A heading placed in the box gets no caption here.
  const bool caption = !heading.empty() && !in_box;
  // The association is opened for any continued table, and for a caption when the table has pages.
  // A captioned table with no page dimension that is not continued goes without one.
  if (continued || (d->cell.has_page && caption)) {
    if ((s = send(doc, sel::association_start))) return s;
    // Recorded only after the start succeeded, so that an end is not sent for an association that
    // was never opened.
    d->association_open = 1;
  }
  // Builds the items in the layout heading_view_caption expects, with the record pointer third and
  // an empty spare at the end. Going through the view's own format_caption event lets that method
  // shape the call to the document.
  auto write_caption = [&](char position, std::string_view text, const StyleRecord* style, int32_t option) {
    std::vector<AttributeItem> call = {byte_attr(attr::positional, position), item_text(attr::positional, text),
                                       item_ptr(attr::positional, const_cast<StyleRecord*>(style)),
                                       byte_attr(attr::text_align, 'L'), item_i32(attr::caption_option, option),
                                       item_of(attr::positional, ty::object)};
    return send(self, sel::format_caption, call);
  };
  if (caption && (s = write_caption('T', heading, d->caption_style, 1))) return s;
  if (continued) {
    const char* text = nullptr;
    int32_t length = 0;
    // Made once, when a table first goes on (the string store keeps it for the session).
    if (!d->continued) d->continued = yolv::yolmsg(207, 53);
    // A message that cannot be read does not stop the table: the note becomes an empty text and
    // its caption is still sent.
    if (d->continued && failed(yolv::yolgstr(yolv::yolgsm(), d->continued, &text, &length))) text = nullptr;
    const std::string note = text ? std::string(text, static_cast<size_t>(std::max(length, 0))) : std::string();
    if ((s = write_caption('B', note, after_style, 2))) return s;
  }
  // The repeated columns are the row heading columns counted at set-up, the same number that
  // colspecs describes first.
  std::vector<AttributeItem> start = {item_text(attr::style, report_style_name(table_style)),
                                      item_i32(attr::repeat_columns, d->heads.row_heading_columns)};
  if (d->cell.options.page_break_as_body) start.push_back(item_i32(attr::ts, 4));
  start.push_back(item_obj(attr::override_style, table_style ? table_style->style : nullptr));
  if ((s = send(doc, sel::table_start, start))) return s;
  // Sent last, since the column specifications belong inside the table just started.
  return send(self, sel::colspecs);
}

// Describes the columns from left to right, row headings before data. With 2 heading columns and 3
// data columns the document gets 5 colspec events between the start and the end.
Status colspecs(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  Object* doc = d->cell.document;
  Status s = send(doc, sel::colspec_start);
  // Heading columns carry a width of 0, while data columns below take theirs from column_widths.
  for (int32_t i = 0; i < d->heads.row_heading_columns && !failed(s); ++i)
    s = send(doc, sel::colspec, item_i32(attr::positional, 0), byte_attr(attr::positional, 'C'),
             item_i32(attr::positional, 0));
  for (int32_t i = 0; i < d->cell.data_columns && !failed(s); ++i)
    s = send(doc, sel::colspec, item_i32(attr::positional, d->cell.column_widths[i]), byte_attr(attr::positional, 'R'),
             item_i32(attr::positional, 5));
  // After a failure the end event is left out and the failing status is answered.
  return failed(s) ? s : send(doc, sel::colspec_end);
}

// Items: the node or 0, the text, the style record, cell attributes, a spare.
Status format_cell(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  if (count < 4 || !items) return st::bad_item;
  // A first item that is not an object, such as the 0 for a plain cell, means there is no heading
  // to notify.
  Object* node = items[0].type == ty::object ? items[0].v.obj : nullptr;
  // Read before items[2] is overwritten with the style's name, which would lose the record
  // pointer.
  const auto* style = static_cast<const StyleRecord*>(items[2].v.ptr);
  items[1].id = attr::cell_text;
  items[2] = item_text(attr::style, report_style_name(style));
  items[count - 1] = item_obj(attr::override_no_cache, style ? style->style : nullptr);
  // The node is for the view alone, so the document's items begin at the text: 6 items in, 5
  // passed on.
  Status s = send(d->cell.document, sel::format_cell, std::span<AttributeItem>(items + 1, static_cast<size_t>(count - 1)));
  if (failed(s) || !node) return s;
  // Follows the successful write, so headings registered on this node take their style from a cell
  // that is already in the document.
  return report_notify_registered(self, node, style);
}

// Items: a one-byte position, the text, the style record, attributes, a spare.
Status format_caption(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  return heading_view_caption(data(self, context)->cell.document, count, items);
}

Status format_data_row(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  // Without a row span item the span passed on is 0.
  return report_data_row(self, data(self, context), in.i32(attr::cell_row_span, 0));
}

Status format_row_dim(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return report_row_dim(self, data(self, context));
}

// Items: 0 a row heading node; an optional 2392 receives whether a cell was written.
Status format_row_header(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  if (in.empty() || in[0].type != ty::object || !in[0].v.obj) return st::bad_item;
  bool wrote = false;
  Status s = report_row_header(self, data(self, context), in[0].v.obj, &wrote);
  // Answered even when the row header failed, so the caller can tell whether a cell went out
  // before the error.
  if (AttributeItem* flag = in.find(attr::header_written)) answer_i32(*flag, wrote ? 1 : 0);
  return s;
}

// Items: 0 a heading node of a class level; optional 2660 receives the raw
// level value and 577 its formatted text.
Status output_class_level(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  Items in(count, items);
  // Anything but an object, or a node without a record, ends as a null record and is refused just
  // below.
  const HeadingRecord* r = in.empty() || in[0].type != ty::object ? nullptr : report_node_record(in[0].v.obj);
  if (!r || r->kind != heading_kind::class_level) return st::bad_item;
  // Level indexes count from 1, so with 3 levels both 0 and 4 are refused.
  if (r->level_index < 1 || r->level_index > d->cell.level_count) return report_out_of_range("a level's index");
  // A numeric level without a multilabel format is its raw double; any other
  // is its text (a level the tabulation tells nothing of is known by its text).
  const std::string_view text = report_level_text(*d, *r);
  ReportLevelInfo info;
  const bool numeric = report_level_info(*d, *r, &info) && info.type != kCharacterType && !info.multilabel;
  const AttributeItem value = numeric ? item_double(attr::positional, info.value) : item_text(attr::positional, text);
  if (AttributeItem* raw = in.find(attr::raw_level_value)) {
    if (numeric) {
      // The assignment replaces the whole item, including its id, so the id the caller searches by
      // is put back afterwards.
      const int16_t id = raw->id;
      *raw = value;
      raw->id = id;
    } else if (Status s = report_answer_text(d, *raw, text)) {
      return s;
    }
  }
  // The value is sent to the styles whether or not the caller asked for either answer; a failure
  // here comes after the raw value has been filled in.
  if (Status s = report_format_val(*d, r->style, value); failed(s)) return s;
  if (AttributeItem* formatted = in.find(attr::text)) return report_answer_text(d, *formatted, text);
  return 0;
}

// Items: 0 receives the page heading, 1 the first term's style; a third
// item receives the statistic term (id 3338).
Status format_page_header(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  Items in(count, items);
  if (in.size() < 2) return st::bad_item;
  std::string heading;
  const StyleRecord* style = nullptr;
  const CrossingTerm* statistic = nullptr;
  if (Status s = report_page_heading_of(d, &heading, &style, &statistic)) return s;
  // The heading is a local string, so the answer has to be a copy in the page pool.
  if (Status s = report_answer_text(d, in[0], heading)) return s;
  answer_ptr(in[1], const_cast<StyleRecord*>(style));
  if (in.size() >= 3) {
    answer_ptr(in[2], const_cast<CrossingTerm*>(statistic));
    // The id is set here, so the caller need only supply a third item, whatever id it came with.
    in[2].id = attr::page_statistic;
  }
  return 0;
}

// Items: 0 the value, 1 the CrossingCell, 2 the StyleRecord, 3 receives the text.
Status format_data_value(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  Items in(count, items);
  if (in.size() < 4 || in[0].type != ty::dbl || !in[1].v.ptr) return st::bad_item;
  const auto* cell = static_cast<const CrossingCell*>(in[1].v.ptr);
  const ReportCellViewState& c = d->cell;
  // The cell must be one of this view's own, not merely any CrossingCell.
  if (cell < c.cells || cell >= c.cells + c.cell_count) return report_out_of_range("a data value's cell");
  // The styles are sent the number before the text is made, and a failure there leaves item 3
  // unanswered.
  if (Status s = report_format_val(*d, static_cast<const StyleRecord*>(in[2].v.ptr), in[0]); failed(s)) return s;
  std::string text;
  // A table without a missing text is treated as having an empty one.
  Status s = report_value_text(host_current_context(), in[0].v.d, *cell,
                               report_missing_text(c.options.missing_text ? c.options.missing_text : ""), &text);
  return failed(s) ? s : report_answer_text(d, in[3], text);
}

Status view_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  // Without an object there is no data to release and no parent method to run.
  if (!self) return 0;
  ReportViewData* d = data(self, context);
  // The contents level closes even when what follows fails, and the first failure is answered.
  Status closed = d->contents ? send(d->contents, sel::list_end) : 0;
  d->contents = nullptr;
  // Must precede the parent's delete, because the release still needs the view's pool and the
  // state held in its data.
  heading_view_release(self, d->heads);
  Status s = call_fixed(self, context->parent, selector, count, items);
  // A failure to close the contents level hides the parent's status, but the parent's delete has
  // run either way.
  return failed(closed) ? closed : s;
}

constexpr Method kMethods[] = {
    GENDOC_REPORT_VIEW_METHODS,
    {sel::format_data_value, format_data_value, Bind::instance},
    {sel::format_page_header, format_page_header, Bind::instance},
    {sel::output_class_level, output_class_level, Bind::instance},
    {sel::colspecs, colspecs, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkrptv(ClassRequest* request) {
  return setup_class(request, {"GENDOC", "REPORT_VIEW", "REPORT.CELL_VIEW", kModules, {}, sizeof(ReportViewData), 1},
                     kMethods);
}

ReportViewData* report_view_data(Object* view) {
  return report_view_data_named<ReportViewData>(view, "GENDOC.REPORT_VIEW");
}

// Without a label function the text is empty. Otherwise the result is the function's own view, not
// a copy.
std::string_view report_label_text(const ReportViewData& d, int64_t handle) {
  const ReportTexts& t = d.cell.texts;
  return t.label ? t.label(t.context, handle) : std::string_view();
}

// *out is set to defaults before the call, so its fields hold defined values even when there is no
// function to fill them and the answer is false.
bool report_level_info(const ReportViewData& d, const HeadingRecord& level, ReportLevelInfo* out) {
  const ReportTexts& t = d.cell.texts;
  *out = ReportLevelInfo{20, 0, 0, false, {}, 0};
  return t.level_info && t.level_info(t.context, level.level_index, level.label, out);
}

std::string_view report_level_text(const ReportViewData& d, const HeadingRecord& level) {
  const ReportTexts& t = d.cell.texts;
  return t.level ? t.level(t.context, level.level_index, level.label) : std::string_view();
}

Status report_answer_text(ReportViewData* d, AttributeItem& item, std::string_view text) {
  // The item's length field has 16 bits, so a text of 70000 characters is cut to its first 65535.
  const size_t length = std::min<size_t>(text.size(), UINT16_MAX);
  // The extra byte keeps the request above 0 for an empty text. It is not written, so readers must
  // go by the length and not look for a terminator. The copy lasts as long as the page pool keeps
  // it.
  auto* copy = static_cast<char*>(pool_alloc(d->cell.page_pool, static_cast<int64_t>(length) + 1));
  if (!copy) return st::out_of_memory;
  std::memcpy(copy, text.data(), length);
  // Saved because item_of builds a new item over the old one.
  const int16_t id = item.id;
  item = item_of(id, ty::text);
  item.v.counted.len = static_cast<uint16_t>(length);
  item.v.counted.cap = static_cast<uint16_t>(length);
  item.p.text = copy;
  item.status = 0;
  return 0;
}

// Tells the headings registered on a node that its cell was written. The nested order is fixed by
// node_update, which reads the view from entry 0 and the style record from entry 2 and refuses a
// list shorter than 3.
Status report_notify_registered(Object* view, Object* node, const StyleRecord* style) {
  AttributeItem nested[] = {item_obj(attr::positional, view), item_obj(attr::positional, yolv::yolgsm()),
                            item_ptr(attr::positional, const_cast<StyleRecord*>(style))};
  return send(node, sel::deleting, item_i32(attr::aspect, kHeadingAspect), item_list(attr::reader_items, nested, 3));
}

// Arranges the items as format_cell expects them, the empty last one being the slot that takes the
// override style. Two attributes make 3 + 2 + 1 = 6 items. A null node is allowed and means no
// notification.
Status report_cell(Object* view, Object* node, std::string_view text, const StyleRecord* style,
                   std::vector<AttributeItem> attributes) {
  std::vector<AttributeItem> call = {item_obj(attr::positional, node), item_text(attr::positional, text),
                                     item_ptr(attr::positional, const_cast<StyleRecord*>(style))};
  call.insert(call.end(), attributes.begin(), attributes.end());
  call.push_back(item_of(attr::positional, ty::object));
  return send(view, sel::format_cell, call);
}

// Called by node_update with the view it was given; an object without this class's data is
// refused, and the duplicate is then on no list.
Status report_keep_duplicate(Object* view, Object* style) {
  ReportViewData* d = report_view_data(view);
  if (!d || !style) return st::bad_item;
  return heading_view_keep_duplicate(view, d->heads, style);
}

// Offers a value to up to two styles, the one found by name first and then the record's own style
// object, which also needs the format_value flag. A null record, or one to which neither applies,
// answers 0.
Status report_format_val(const ReportViewData& d, const StyleRecord* style, const AttributeItem& value) {
  if (!style) return 0;
  const std::string_view name = report_style_name(style);
  AttributeItem v = value;
  v.id = attr::positional;
  if (d.cell.style && !name.empty()) {
    Object* element = yolv::yolgstl(d.cell.style, d.cell.string_manager, nullptr, name.data(),
                                    size32(name.size()));
    // A name the style store does not know is passed over without an error.
    if (element) {
      if (Status s = send(element, sel::format_val, v); failed(s)) return s;
    }
  }
  if ((style->flags & style_flag::format_value) && style->style) {
    // Copied again from the original, so the second style does not depend on what the first send
    // did to v.
    v = value;
    v.id = attr::positional;
    return send(style->style, sel::format_val, v);
  }
  return 0;
}
