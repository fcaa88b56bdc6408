// MARKUP.TROW: a generic row that sends its row event (66 `row`, or the
// event its table names) after the generic start and finishes it before the
// generic end, with the row's section.
#include <span>

#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/markup/classes.h"
#include "destinations/markup/document/event_send.h"
#include "destinations/markup/tables/part_events.h"
#include "destinations/markup/tables/table_levels.h"

namespace {
// Separate from the table's and the cell's offsets, as each class has its own parent layout;
// muptrow sets it before any row is used.
int32_t g_offset = 0;

// Start and finish both take the event number stored on the row, so the two always match.
Status row_event(Object* row, EventMode mode) {
  const GenRowData* r = genrow_data(row);
  return markup_event(r->document, {markup_row_level(row)->row_event, mode},
                      {item_i32(attr::table_section, r->section)});
}

Status row_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::row_start>(count, items);
  if (failed(in.status)) return in.status;
  // Stored because row_end gets no event number of its own to read. Each start writes it again,
  // falling back to the plain row event, so a number named for one row does not carry over to the
  // next.
  markup_row_level(self)->row_event = in.element_event.i32(cellevent::row);
  Status s = send_to(self, context->parent, sel::row_start, markup_items(count, items));
  return failed(s) ? s : row_event(self, EventMode::start);
}

Status row_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  // The event is finished while the generic row is still open; if that fails, the generic end is
  // not sent.
  Status s = row_event(self, EventMode::finish);
  return failed(s) ? s : send_to(self, context->parent, sel::row_end, markup_items(count, items));
}

constexpr Method kMethods[] = {
    {sel::row_start, row_start, Bind::instance},
    {sel::row_end, row_end, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

GenioTrowData* markup_row_level(Object* row) { return genio_level_at<GenioTrowData>(row, g_offset); }

Status muptrow(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = markup_genio_parent("trow", &parent);
  if (failed(s)) return s;
  g_offset = genio_level_offset<GenioTrowData>(parent);
  // The instance size is the parent's, because the row event lives in the text-output level that
  // the parent already provides.
  return setup_class(request, {"MARKUP", "TROW", "GENIO.TROW", kModules, {}, parent->layout->instance_size}, kMethods);
}
