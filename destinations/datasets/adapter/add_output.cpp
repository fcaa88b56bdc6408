// DS.ODA's add_output: an output object routed to the destination is bound to
// a view of package DS and to the request of the entry it matched. It always
// answers 0: a failure is logged, and the other destinations go on.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <span>
#include <string>

#include "destinations/datasets/adapter/ds_oda.h"
#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/core/pools.h"
#include "yol/include/output_interface.h"
#include "yol/include/yol_services.h"

namespace {
constexpr size_t kViewNameMax = 32;

// The views this destination writes data sets with.
constexpr std::string_view kWrittenViews[] = {"TABLE_VIEW", "TREE_VIEW", "BATCH_VIEW", "GRSEG_VIEW",
                                             "GRAPH_VIEW", "STATGRAPHVIEW", "BITABLE_VIEW"};

struct PoolSize {
  std::string_view view;
  int64_t initial, extent;
  int32_t flags;
};
constexpr PoolSize kPools[] = {
    {"BY_VIEW", 512, 512, 0x80},
    {"TABLE_VIEW", 0, 1024, 0x80},
    {"BATCH_VIEW", 256, 256, 0x80},
    {"TREE_VIEW", 512, 512, 0x80},
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The view class the output asks for: its own, else its template's.
std::string view_name(const OutputInterface* out) {
  const char* text = nullptr;
  int32_t length = 0;
  if (out->view_name && out->string_manager && !failed(yolv::yolgstr(out->string_manager, out->view_name, &text, &length)) &&
      text && length > 0)
    return upper(std::string_view(text, std::min<size_t>(static_cast<size_t>(length), kViewNameMax)));
  if (!out->templ) return {};
  AttributeItem item = item_of(attr::view_class, ty::text);
  if (failed(send(out->templ, sel::get_attrs, item)) || item.status != 0 || !item.p.text) return {};
  return upper(std::string_view(item.p.text, std::min<size_t>(item.v.counted.len, kViewNameMax)));
}

Pool* view_pool(Object* adapter, std::string_view name) {
  TaskContext* owner = adapter->pool ? adapter->pool->owner : nullptr;
  for (const PoolSize& p : kPools)
    if (p.view == name) return wmrpc(p.initial, p.extent, p.flags, owner);
  return wmrpc(0, 1024, 0, owner);
}

Status make_view(Object* adapter, std::string_view name, Object** view) {
  *view = nullptr;
  Pool* pool = view_pool(adapter, name);
  if (!pool) return st::out_of_memory;
  AttributeItem make[] = {item_text(attr::class_package, "DS"),     item_text(attr::class_name, name),
                          item_obj_out(attr::result_object),        item_ptr(attr::pool, pool),
                          item_i32(attr::separator, -1),            item_i32(attr::shared_pool, 0)};
  Status s = send(xobinit(adapter->pool ? adapter->pool->owner : nullptr), sel::new_inst, std::span(make));
  if (failed(s)) {
    xmpoold(pool);
    return s;
  }
  *view = make[2].v.obj;
  return 0;
}

// The procedure's by-group view: made once, bound with no request; it
// defines the BY variables of every data set the procedure writes.
Status bind_by_view(Object* adapter, OutputInterface* out) {
  DsOdaData* d = ds_oda(adapter);
  Object* view = nullptr;
  Status s = make_view(adapter, "BY_VIEW", &view);
  if (failed(s)) return s;
  s = send(view, sel::model, item_obj(attr::adapter_object, adapter), item_ptr(attr::output_interface, out),
           item_list(attr::reader_items, nullptr, 0));
  AttributeItem count = item_of(attr::by_count, ty::i32);
  if (!failed(s)) s = send(view, sel::get_attrs, count);
  if (failed(s)) {
    host_delete(view);
    return s;
  }
  if (d->by_view && d->by_view != view) host_delete(d->by_view);
  d->by_view = view;
  d->by_variables = std::max(item_int(count), 0);
  return 0;
}

// The view of an output nested in the live view's output is kept with the
// request (it joins its data set) and told so; any other becomes the live view.
Status bind_view(Object* adapter, DataSetRequest* r, OutputInterface* out, std::string_view name, bool nested) {
  Object* view = nullptr;
  Status s = make_view(adapter, name, &view);
  if (failed(s)) return s;
  if (!nested) {
    r->live_view = view;
  } else if (s = ds_add_nested(adapter, r, view); failed(s)) {
    host_delete(view);  // not bound yet: its delete leaves the request as it is
    return s;
  }
  // An option it cannot read is logged by xhopt, naming it; the data set is
  // written without it.
  if (r->options && !r->handle) xhopt(2, r->options, &r->block, 1);
  AttributeItem request[] = {item_ptr(0, r), item_i32(0, nested ? 1 : 0)};
  s = send(view, sel::model, item_obj(attr::adapter_object, adapter), item_ptr(attr::output_interface, out),
           item_list(attr::reader_items, request, 2));
  if (failed(s)) {
    // The request forgets the view first: a view whose setup never took the
    // request cannot let go of it itself.
    ds_view_hands_back(view, r, nested, false, false);
    host_delete(view);  // its delete lets go of a request it took
    return s;
  }
  return 0;
}
}  // namespace

Status ds_add_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  DsOdaData* d = ds_oda(self);
  if (count < 1 || items[0].type != ty::pointer || !items[0].v.ptr) return 0;
  auto* out = static_cast<OutputInterface*>(items[0].v.ptr);
  const std::string name = view_name(out);
  if (name == "BY_VIEW") {
    if (Status s = bind_by_view(self, out); failed(s)) xprrlog(0, s);
    return 0;
  }
  SelectionEntry* entry = d->selection ? d->selection->last_matched : nullptr;
  auto* r = entry ? static_cast<DataSetRequest*>(entry->data) : nullptr;
  if (!r || name.empty()) return 0;
  if (std::find(std::begin(kWrittenViews), std::end(kWrittenViews), name) == std::end(kWrittenViews)) {
    host_log_note("The OUTPUT destination writes no data set for this output: its view " + name +
                  " is not one it writes.");
    return 0;
  }
  // An output routed to the request while another's view writes its data set
  // (nested in it) joins that data set through a view of its own; a report
  // table makes a data set of its own and is not added.
  const bool nested = r->live_view != nullptr;
  if (nested && name == "BITABLE_VIEW") {
    host_log_note("The OUTPUT destination is writing the data set " + ds_data_set_name(r) +
                  " already; a report table nested in its output is not added to it.");
    return 0;
  }
  if (Status s = bind_view(self, r, out, name, nested); failed(s)) {
    ds_report_failure(r, s);
    return 0;
  }
  // Table and graph views announce from their setup; the others' data sets
  // are announced once bound.
  if (name != "TABLE_VIEW" && r->handle)
    if (Status s = ds_announce(self, r, static_cast<const OutputPathNode*>(out->path_node)); failed(s))
      xprrlog(0, s);
  return 0;
}
