// HTML.GRSEG_VIEW: a stored graph segment in the HTML body. The root view
// finds the segment and calls `format_row`; this view replays it into the
// body document with the adapter's choice of titles and footnotes drawn in
// the graph or written as HTML, and counts it among the body's tables.
#include <span>

#include "destinations/html/classes.h"
#include "destinations/oda/include/grseg_view.h"
#include "host/classes/methods.h"

namespace {

struct HtmlGrsegViewData {
  GrsegViewData parent;
  Object* document;  // the adapter's document (765), kept at setup
};

HtmlGrsegViewData* data(Object* self, const ClassRecord* context) {
  return data_of<HtmlGrsegViewData>(self, context);
}

Status grseg_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlGrsegViewData* d = data(self, context);
  Object* adapter = d->parent.view.adapter;
  if (!adapter) return st::bad_item;
  AttributeItem document = item_obj_out(attr::document_object);
  Status s = send(adapter, sel::get_attrs, document);
  if (failed(s)) return s;
  if (document.type != ty::object || !document.v.obj) return st::bad_item;
  d->document = document.v.obj;
  AttributeItem counter = item_of(attr::table_counter, ty::i32);
  if (failed(s = send(d->document, sel::get_attrs, counter))) return s;
  if (failed(s = send(d->document, sel::set_attrs, item_i32(attr::table_counter, item_int(counter) + 1)))) return s;
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// Titles and footnotes the adapter leaves to the graph (its flags 554 and
// 1792 set) are drawn by the replay; the others the adapter writes as HTML.
// A replay that fails is reported by the document; the view goes on.
Status grseg_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlGrsegViewData* d = data(self, context);
  Object* adapter = d->parent.view.adapter;
  if (!adapter || !d->document) return 0;
  grseg_view_replay(adapter, d->document, d->parent, d->parent.border);
  return 0;
}

constexpr Method kMethods[] = {
    {sel::setup, grseg_setup, Bind::instance},
    {sel::format_row, grseg_format_row, Bind::instance},
};
const char* const kModules[] = {"QUVHTM  "};
}  // namespace

Status htmgsgvl(ClassRequest* request) {
  return setup_class(request,
                     {"HTML", "GRSEG_VIEW", "YOL.GRSEG_VIEW", kModules, {},
                      static_cast<int32_t>(sizeof(HtmlGrsegViewData)), 3},
                     kMethods);
}
