// HTML.TABLE_VIEW: the generic table view for an HTML body. It keeps the
// adapter's contents and pages documents, and counts every table in the body
// document (its table counter).
#include <span>

#include "destinations/generic/include/adapter/table_view_data.h"
#include "destinations/html/classes.h"
#include "host/classes/methods.h"

namespace {

// The generic data has to stay the first member: the parent class works on the same instance and
// expects its fields at the start.
struct HtmlTableViewData {
  GenTableViewData parent;
  Object* contents;  // 295 of the adapter
  Object* pages;     // 1007 of the adapter
};

// Takes the instance data as the bytes right after the Object header, so no class record is needed
// to find it.
HtmlTableViewData* data(Object* view) {
  return reinterpret_cast<HtmlTableViewData*>(reinterpret_cast<char*>(view) + sizeof(Object));
}

// The adapter must already be in the view's data when setup arrives. Both documents are fetched
// and stored before the parent's setup runs, and a failed fetch returns without running it.
Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlTableViewData* d = data(self);
  Object* adapter = d->parent.parent.view.adapter;
  if (!adapter) return st::bad_item;
  AttributeItem contents = item_obj_out(attr::contents_flag);
  AttributeItem pages = item_obj_out(attr::pages_document);
  Status s = send(adapter, sel::get_attrs, contents, pages);
  if (failed(s)) return s;
  // An answer that is not an object is kept as null, so a missing document does not fail setup and
  // readers of either field have to allow for null.
  d->contents = contents.type == ty::object ? contents.v.obj : nullptr;
  d->pages = pages.type == ty::object ? pages.v.obj : nullptr;
  return send_to(self, context->parent, sel::setup, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// Only counts the table and does not pass the message to the parent. The count is read and then
// written back one higher, so 4 becomes 5; if the read fails, nothing is written.
Status view_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  Object* document = data(self)->parent.document;
  if (!document) return st::bad_item;
  AttributeItem counter = item_of(attr::table_counter, ty::i32);
  Status s = send(document, sel::get_attrs, counter);
  if (failed(s)) return s;
  return send(document, sel::set_attrs, item_i32(attr::table_counter, item_int(counter) + 1));
}

constexpr Method kMethods[] = {
    {sel::setup, view_setup, Bind::instance},
    {sel::pre_table, view_pre_table, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status htmtbvl(ClassRequest* request) {
  return setup_class(request,
                     {"HTML", "TABLE_VIEW", "GENDOC.TABLE_VIEW", kModules, {},
                      static_cast<int32_t>(sizeof(HtmlTableViewData)), 3},
                     kMethods);
}
