// print_scalars: the scalars of one stored output object as a listing (a
// factoid of the template "Base.Document.Dynamics"), broadcast through an
// output manager like any other output, ending with the entry's path.

#include "destinations/document/document/listing_support.h"
#include "destinations/document/document/storage_methods.h"
#include "host/classes/delete_keeping_pool.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/session_trace.h"

namespace {
constexpr char kTemplate[] = "Base.Document.Dynamics";
constexpr char kName[] = "Dynamics";
constexpr int32_t kLabelMessage = 700;
constexpr int64_t kExtent = 1024;

// The stored output of the entry, restored into `pool`; its path stays open
// in the document until released.
struct Restored {
  Object* document = nullptr;
  Pool* pool = nullptr;
  Object* output = nullptr;
  void* path = nullptr;
  ~Restored() {
    if (output) host_delete_keeping_pool(output, pool);
    if (path) send(document, sel::release_path, item_ptr(attr::positional, path));
    if (pool) xmpoold(pool);
  }
};

Status restore(Object* self, const AttributeItem& entry, Restored* r) {
  r->document = self;
  if (!(r->pool = wmrpc(0, kExtent, 0, nullptr))) return st::out_of_memory;
  AttributeItem items[] = {entry, item_obj_out(attr::positional), item_ptr(attr::template_pool, r->pool)};
  Status s = send(self, sel::restore_output, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  r->path = items[0].v.ptr;
  r->output = items[1].type == ty::object ? items[1].v.obj : nullptr;
  return r->output ? 0 : st::bad_item;
}

Status new_listing(const DocumentData* d, Object** listing) {
  // A factoid takes its label from its header text when no label is given;
  // 148 ends the items its table is made with, so it comes last.
  const std::string label = listing_message(kLabelMessage);
  AttributeItem extra[] = {listing_handle(d, attr::template_name, kTemplate), listing_handle(d, attr::name, kName),
                           listing_handle(d, attr::header_text, label), item_i32(attr::separator, -1)};
  return host_new_inst("YOL", "Factoid", listing, nullptr, static_cast<int32_t>(std::size(extra)), extra);
}
}  // namespace

Status doc_print_scalars(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items) return st::bad_item;
  const DocumentData* d = document_data(self, context);
  Restored r;
  Status s = restore(self, items[0], &r);
  if (failed(s)) return s;
  const std::string path = listing_path(d, static_cast<const OutputPathNode*>(r.path));
  ListingManager manager;
  s = manager.open();
  if (failed(s)) return s;
  Object* listing = nullptr;
  s = new_listing(d, &listing);
  if (failed(s)) return s;
  s = send(r.output, sel::print_scalars, item_obj(attr::positional, listing));
  // The path is the listing's last fact, so that an object without scalars
  // still lists it.
  if (!failed(s))
    s = send(listing, sel::add, listing_handle(d, attr::label, "pathname"), item_text(attr::scalar_value, path));
  if (!failed(s)) s = send(listing, sel::term);
  const Status gone = host_delete(listing);
  return failed(s) ? s : gone;
}
