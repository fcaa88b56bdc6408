// MARKUP.BATCH_VIEW: a captured line-printer listing in the markup body, as
// verbatim events (views/batch_listing.h). The root view hands over each
// line with its carriage control; its listing carries data lines only, so
// every line is of kind 'd'. An empty listing opens no container, and
// `delete` closes a container still open at the end.
#include <cstring>
#include <span>
#include <string_view>

#include "destinations/oda/include/batch_view.h"
#include "destinations/markup/classes.h"
#include "destinations/markup/views/batch_listing.h"
#include "destinations/markup/views/view_items.h"
#include "host/classes/methods.h"

namespace {

// The view's own fields, after the generic batch view's data (whose layout
// is that module's own: only its root part, BatchViewData, is read here).
struct MarkupBatchFields {
  Object* document;  // the adapter's document (765), kept at setup
  BatchListingState listing;
};

constexpr int32_t aligned(int32_t size) { return (size + 7) / 8 * 8; }

MarkupBatchFields* data(Object* self, const ClassRecord* context) {
  char* block = static_cast<char*>(obj_data(self, context));
  return reinterpret_cast<MarkupBatchFields*>(block + aligned(context->parent->layout->instance_size));
}
BatchViewData* batch(Object* self, const ClassRecord* context) { return data_of<BatchViewData>(self, context); }

std::string_view line_of(const BatchViewData* b) {
  if (!b->line_text) return {};
  int32_t length = 0;
  std::memcpy(&length, b->line_text - sizeof length, sizeof length);
  return {reinterpret_cast<const char*>(b->line_text), static_cast<size_t>(length > 0 ? length : 0)};
}

Status batch_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  Object* adapter = batch(self, context)->view.adapter;
  return adapter ? markup_view_document(adapter, &data(self, context)->document) : st::bad_item;
}

Status batch_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  MarkupBatchFields* d = data(self, context);
  if (!d->document) return 0;
  const BatchViewData& b = *batch(self, context);
  const std::string_view line = line_of(&b);
  return markup_batch_line(&d->listing, b.view.adapter, d->document, 'd', static_cast<char>(b.control), line);
}

Status batch_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  MarkupBatchFields* d = data(self, context);
  if (d->document) {
    // A container that cannot be closed keeps the view.
    if (Status s = markup_batch_end(&d->listing, d->document); failed(s)) return s;
  }
  trace.exit();  // the object is gone after the parent's delete
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

constexpr Method kMethods[] = {
    {sel::delete_, batch_delete, Bind::instance},
    {sel::format_row, batch_format_row, Bind::instance},
    {sel::setup, batch_setup, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status mupbchv(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  if (Status s = host_find_class("gendoc", "batch_view", &parent); failed(s)) return s;
  const int32_t size = aligned(parent->layout->instance_size) + static_cast<int32_t>(sizeof(MarkupBatchFields));
  return setup_class(request, {"MARKUP", "BATCH_VIEW", "GENDOC.BATCH_VIEW", kModules, {}, size, 3}, kMethods);
}
