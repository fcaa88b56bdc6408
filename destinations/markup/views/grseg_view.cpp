// MARKUP.GRSEG_VIEW: a stored graph segment in the markup body. Its set-up
// counts the graph among the body's outputs and sends the output event
// before the graph's own events; the root view then finds the segment and
// calls `format_row`, which replays it into the body document with the
// adapter's choice of titles and footnotes drawn in the graph. A replay that
// fails is reported by the document; the view goes on.
#include <span>

#include "destinations/markup/classes.h"
#include "destinations/markup/views/view_items.h"
#include "destinations/oda/include/grseg_view.h"
#include "host/classes/methods.h"

namespace {

struct MarkupGrsegViewData {
  GrsegViewData parent;
  Object* document;  // the adapter's document (765), kept at setup
};

MarkupGrsegViewData* data(Object* self, const ClassRecord* context) {
  return data_of<MarkupGrsegViewData>(self, context);
}

Status grseg_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  MarkupGrsegViewData* d = data(self, context);
  void* out = markup_view_output(count, items);
  Object* adapter = d->parent.view.adapter;
  if (!out || !adapter) return st::bad_item;
  Status s = markup_view_document(adapter, &d->document);
  if (!failed(s)) s = markup_view_count_output(d->document);
  if (!failed(s)) s = send(adapter, sel::add_output_event, item_ptr(0, out));
  if (failed(s)) return s;
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

Status grseg_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  MarkupGrsegViewData* d = data(self, context);
  Object* adapter = d->parent.view.adapter;
  if (!adapter || !d->document) return 0;
  grseg_view_replay(adapter, d->document, d->parent, 1);  // a failed replay is the document's to report
  return 0;
}

constexpr Method kMethods[] = {
    {sel::setup, grseg_setup, Bind::instance},
    {sel::format_row, grseg_format_row, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status mupgsgv(ClassRequest* request) {
  return setup_class(request,
                     {"MARKUP", "GRSEG_VIEW", "YOL.GRSEG_VIEW", kModules, {},
                      static_cast<int32_t>(sizeof(MarkupGrsegViewData)), 3},
                     kMethods);
}
