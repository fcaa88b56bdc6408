// HTML.TROW: one row of an HTML table; "<TR>" after the generic row start,
// "</TR>" before the generic row end.
#include <span>

#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/html/classes.h"
#include "destinations/html/document/html_writer.h"
#include "host/classes/methods.h"

namespace {

// A count of zero or below gives an empty span; casting a negative count straight to size_t would
// make a huge length instead.
std::span<AttributeItem> all(int32_t count, AttributeItem* items) {
  return {items, static_cast<size_t>(count > 0 ? count : 0)};
}

// The parent's row start runs first, so the tag follows whatever that start writes, and a failure
// there returns before any tag goes out.
Status row_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::row_start, all(count, items));
  if (failed(s)) return s;
  return HtmlWriter(genrow_data(self)->document, HtmlWriter::Mode::direct).put("<TR>", hflag::line).write();
}

// Mirrors row_start: the closing tag is written before the parent ends the row. If that write
// fails, the parent's row end is not run.
Status row_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = HtmlWriter(genrow_data(self)->document, HtmlWriter::Mode::direct).put("</TR>", hflag::line).write();
  if (failed(s)) return s;
  return send_to(self, context->parent, sel::row_end, all(count, items));
}

constexpr Method kMethods[] = {
    {sel::row_start, row_start, Bind::instance},
    {sel::row_end, row_end, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// The parent is looked up first because the instance size is taken from its layout; this class
// adds no instance data of its own.
Status htmtrow(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", "trow", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"HTML", "TROW", "GENIO.TROW", kModules, {}, parent->layout->instance_size}, kMethods);
}
