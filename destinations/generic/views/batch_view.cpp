// GENDOC.BATCH_VIEW: a captured line-printer listing as table rows of the
// "Batch" element. Each listing line reaches `format_row` with its carriage
// control: a '1' after content has started ends the table and asks the
// adapter for a new page before the next one opens; 'O' (the letter) and '-'
// put one and two blank lines before the line's text. Normally the whole
// listing is one cell of lines; a destination may ask for one row per line.
// The listing carries no header or footer kinds here: every line is a data
// line.
#include <cstring>
#include <string_view>

#include "destinations/generic/views/views.h"
#include "host/classes/methods.h"

namespace {

constexpr std::string_view kFiveBlanks = "     ";
// A listing line is never split into words: its blanks place its columns.
constexpr int32_t kNoSplit = -1;

GenBatchViewData* data(Object* self, const ClassRecord* context) { return data_of<GenBatchViewData>(self, context); }

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = value;
  return it;
}

std::string_view line_of(const BatchViewData* b) {
  if (!b->line_text) return {};
  int32_t length = 0;
  std::memcpy(&length, b->line_text - sizeof length, sizeof length);
  return {reinterpret_cast<const char*>(b->line_text), static_cast<size_t>(length > 0 ? length : 0)};
}

Status close_cell(GenBatchViewData* d) {
  if (!d->cell_open) return 0;
  d->cell_open = 0;
  return send(d->document, sel::cell_end);
}

Status close_row(GenBatchViewData* d) {
  if (Status s = close_cell(d); failed(s)) return s;
  if (!d->row_open) return 0;
  d->row_open = 0;
  return send(d->document, sel::row_end);
}

Status close_table(GenBatchViewData* d) {
  if (Status s = close_row(d); failed(s)) return s;
  if (d->table_state == batchtable::open) {
    d->table_state = batchtable::closed;
    if (Status s = send(d->document, sel::table_end); failed(s)) return s;
    if (Status s = send(d->document, sel::paragraph); failed(s)) return s;
  }
  d->content_started = 0;
  d->table_state = batchtable::closed;
  return 0;
}

Status open_table(Object* adapter, GenBatchViewData* d) {
  if (d->table_state == batchtable::closed || d->page_pending)
    if (Status s = send(adapter, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1),
                        item_i32(attr::given_anchor, 1));
        failed(s))
      return s;
  Status s = d->one_row_per_line
                 ? send(d->document, sel::table_start, item_text(attr::style, "Batch"),
                        item_i32(attr::border_spacing, 0), item_text(attr::rules, "none"))
                 : send(d->document, sel::table_start, item_text(attr::style, "Batch"));
  if (!failed(s)) d->table_state = batchtable::open;
  return s;
}

Status open_cell(GenBatchViewData* d) {
  if (!d->row_open) {
    if (Status s = send(d->document, sel::row_start); failed(s)) return s;
    d->row_open = 1;
  }
  if (d->cell_open) return 0;
  Status s = send(d->document, sel::cell_start, item_text(attr::style, "batch"), byte_item(attr::text_align, 'l'),
                  item_i32(attr::keep_blanks, 1));
  if (!failed(s)) d->cell_open = 1;
  return s;
}

// One line of the listing in the open cell; in one-row-per-line mode its
// cell and row close after it.
Status put_line(GenBatchViewData* d, std::string_view text, bool blank) {
  if (Status s = open_cell(d); failed(s)) return s;
  const int32_t end_line = d->one_row_per_line ? 0 : 1;
  Status s = blank ? send(d->document, sel::put_string, item_text(attr::into_set, text),
                          item_i32(attr::print_directives, 0), item_i32(attr::keep_blanks, 1),
                          item_i32(attr::end_line, end_line))
                   : send(d->document, sel::put_string, item_text(attr::into_set, text),
                          item_i32(attr::print_directives, 0), item_i32(attr::keep_blanks, 0),
                          item_i32(attr::word_mode, kNoSplit), item_i32(attr::end_line, end_line));
  if (failed(s) || !d->one_row_per_line) return s;
  return close_row(d);
}

Status data_line(Object* adapter, GenBatchViewData* d) {
  const char control = static_cast<char>(d->batch.control);
  if (d->content_started && control == '1' && !d->page_pending)
    if (Status s = close_table(d); failed(s)) return s;
  if (d->table_state != batchtable::open)
    if (Status s = open_table(adapter, d); failed(s)) return s;
  d->page_pending = 0;
  d->content_started = 1;
  const int32_t blanks = control == 'O' ? 1 : control == '-' ? 2 : 0;
  for (int32_t i = 0; i < blanks; ++i)
    if (Status s = put_line(d, kFiveBlanks, true); failed(s)) return s;
  return put_line(d, line_of(&d->batch), false);
}

Status batch_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  GenBatchViewData* d = data(self, context);
  d->document = view_document(d->batch.view.adapter);
  if (!d->document) return st::bad_item;
  AttributeItem counter = item_of(attr::table_counter, ty::i32);
  if (failed(s = send(d->document, sel::get_attrs, counter))) return s;
  return send(d->document, sel::set_attrs, item_i32(attr::table_counter, item_int(counter) + 1));
}

Status batch_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  GenBatchViewData* d = data(self, context);
  if (!d->document) return 0;
  return data_line(d->batch.view.adapter, d);
}

Status batch_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  GenBatchViewData* d = data(self, context);
  Status s = 0;
  if (d->document && !failed(s = close_cell(d))) {
    s = close_row(d);
    if (!failed(s) && d->table_state == batchtable::open) {
      d->table_state = batchtable::closed;
      s = send(d->document, sel::table_end);
    }
  }
  trace.exit();  // the object is gone after the root delete
  const Status root = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  return failed(s) ? s : root;
}

// A destination's batch view asks for one table row per line (a word
// processor shows the lines of one cell as one paragraph).
Status batch_attribute(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items,
                       Callable*) {
  GenBatchViewData* d = data_of<GenBatchViewData>(self, context);
  AttributeItem& it = items[0];
  if (selector == sel::set_attrs) d->one_row_per_line = item_int(it) != 0 ? 1 : 0;
  else answer_i32(it, d->one_row_per_line);
  it.status = 0;
  return 0;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::one_row_per_line, -1, attraccess::read_write, ty::i32, 0, 0, 0},
};
constexpr Method kMethods[] = {
    {sel::setup, batch_setup, Bind::instance},
    {sel::format_row, batch_format_row, Bind::instance},
    {sel::delete_, batch_delete, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, batch_attribute);
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkbatv(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "BATCH_VIEW", "YOL.BATCH_VIEW", kModules, kAttributes, sizeof(GenBatchViewData), 3},
                     kTable);
}
