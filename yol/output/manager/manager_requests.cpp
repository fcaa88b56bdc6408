// The manager's thin requests: data-set output, restricting output to some
// destinations, the graph image type, the results explorer, document elements
// and layout regions, the end of a run, predictive models, two attributes, and
// `proxy`, by which one manager serves another made while it owned the step.
// Most of them check that the session has a server, flush what must precede
// output, and pass the request on.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "hostcm/strings.h"
#include "yol/include/string_services.h"
#include "yol/output/server/broadcast.h"
#include "yol/core/graphics_switch.h"
#include "yol/output/manager/manager_data.h"
#include "yol/output/server/server_data.h"

namespace {
constexpr Status kNoOpenRegion = st::make(0x8000802Au);
constexpr char kModelPrefix[] = "PMML";
constexpr int32_t kModelPrefixLength = 4;
constexpr int32_t kImageTypeLength = 3;
constexpr int32_t kDataSetSelection = 0;

ManagerData* req_data(Object* self, const ClassRecord* context) { return data_of<ManagerData>(self, context); }

std::string_view image_type(const ManagerData* d) {
  return std::string_view(d->image_type, strnlen(d->image_type, kImageTypeLength));
}

// The text a handle names, into storage that outlives the call.
Status handle_text(ManagerData* d, const AttributeItem& it, std::string* out) {
  if (it.type == ty::text) {
    *out = std::string(it.text_view());
    return 0;
  }
  if (it.type != ty::handle || !it.v.ptr) return st::bad_item;
  *out = yolgstr_copy(d->string_manager, static_cast<StringHandle>(it.v.ptr));
  return 0;
}

bool model_destination(const DestinationRecord& r) {
  if (r.id == 0 || r.name_length < kModelPrefixLength) return false;
  return wzbcup(r.name, kModelPrefix, kModelPrefixLength) == 0;
}

// Whether an adapter answers an object attribute with a non-null value.
bool adapter_has(Object* adapter, int16_t id) {
  AttributeItem it = item_obj_out(id);
  return adapter && !failed(send(adapter, sel::get_attrs, it)) && it.type == ty::object && it.v.obj;
}

int32_t adapter_i32(Object* adapter, int16_t id) {
  AttributeItem it = item_i32(id, 0);
  if (!adapter || failed(send(adapter, sel::get_attrs, it))) return 0;
  return item_int(it);
}

// A region opened while a page break waits: every destination that lays out
// pages starts a new one first.
Status pending_page(ManagerData* d, Object* server) {
  if (!d->page_pending) return 0;
  d->page_pending = 0;
  for (DestinationRecord* r = server_data(server)->destinations; r; r = r->next) {
    Object* adapter = r->adapter.object;
    if (!adapter_has(adapter, attr::style)) continue;
    const bool first = adapter_i32(adapter, attr::first_page) != 0;
    Status s = first ? send(adapter, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::page_again, 0),
                            item_i32(attr::first_page, 1))
                     : send(adapter, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1));
    if (failed(s)) return s;
  }
  return 0;
}

// A run's end: entries of every list that no output used are marked so.
void mark_unused(SelectionList& list) {
  for (SelectionEntry* e = list.first; e; e = e->next)
    if (e->used == 0) e->used = -1;
}

// Makes the model's data object, outputs it through its view and ends both.
Status output_model(Object* self, ManagerData* d, AttributeItem& model, Items rest) {
  AttributeItem named = item_of(attr::name, ty::handle);
  named.v.ptr = yolstxt(d->string_manager, "PredictiveModel", 15);
  std::array make = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "dsuper"),
                     item_obj_out(attr::result_object), item_i32(attr::output_properties, -1), named};
  Status s = send(self, sel::new_inst, std::span<AttributeItem>(make));
  Object* data_object = make[2].v.obj;
  if (failed(s) || !data_object) return failed(s) ? s : st::bad_item;
  AttributeItem value = item_of(attr::scalar_value, ty::v64);
  value.v = model.v;
  AttributeItem name = item_of(attr::scalar_name, ty::handle);
  name.v.ptr = yolstxt(d->string_manager, "pmodel", 6);
  s = send(data_object, sel::scalar_set, name, value);
  if (!failed(s)) s = send(data_object, sel::init);
  if (!failed(s)) {
    AttributeItem view = item_of(attr::view_name, ty::handle);
    view.v.ptr = yolstxt(d->string_manager, "pmodel_view", 11);
    std::array add = {item_obj_out(0), item_obj(0, data_object), item_flag(attr::no_path, 1), view,
                      item_list(attr::continuation, rest.begin(), static_cast<uint16_t>(rest.size()))};
    s = send(self, sel::add_output, std::span<AttributeItem>(add));
    if (!failed(s) && add[0].type == ty::object && add[0].v.obj) s = send(self, sel::end_output, item_obj(0, add[0].v.obj));
  }
  const Status t = send(data_object, sel::term);
  return failed(s) ? s : t;
}
}  // namespace

YOL_METHOD(manager_dataset) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = req_data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  Object* server = manager_server(d);
  if (!server || count < 1) return 0;
  s = send(server, sel::sel, item_text(attr::dest_package, "DS"), item_i32(attr::selection, kDataSetSelection));
  if (failed(s)) return s;
  std::string name;
  if (s = handle_text(d, items[0], &name); failed(s)) return s;
  const AttributeItem given = items[0];
  items[0] = item_text(attr::name, name);
  s = wobmth(server, nullptr, selector, count, items);
  items[0] = given;
  return s;
}

YOL_METHOD(manager_dest) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = req_data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  Object* server = manager_server(d);
  if (!server) return 0;
  if (s = manager_flush(self, d); failed(s)) return s;
  return wobmth(server, nullptr, selector, count, items);
}

// The graph image type: empty unless an HTML destination is open; then its
// device type, or our own default when it names none and no listing is open.
YOL_METHOD(manager_query) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = req_data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  if (count < 1) return 0;
  const uint32_t options = d->base.options ? *d->base.options : 0;
  std::string_view answer;
  if (options & destkind::markup_html) {
    const bool default_type = (options & destkind::listing) == 0;
    answer = default_type ? image_type(d) : std::string_view();
    if (manager_server(d)) {
      std::array oda = {item_text(0, "HTML"), item_obj_out(0)};
      if (s = send(self, sel::get_oda, std::span<AttributeItem>(oda)); failed(s)) return s;
      if (Object* adapter = oda[1].v.obj) {
        AttributeItem device = item_of(attr::device, ty::text);
        if (!failed(send(adapter, sel::get_attrs, device)) && device.type == ty::text && device.v.counted.len > 0)
          answer = device.text_view();
      }
    }
  }
  items[0] = item_text(0, answer);
  return 0;
}

// 453, 454 and 457 belong to the server's results tree.
YOL_METHOD(manager_explorer) {
  TraceGuard trace(self, context, selector);
  Object* server = manager_server(req_data(self, context));
  return server ? wobmth(server, nullptr, selector, count, items) : 0;
}

YOL_METHOD(manager_element) {
  TraceGuard trace(self, context, selector);
  Object* server = manager_server(req_data(self, context));
  return server ? yolsm(server, selector, count, items, nullptr) : 0;
}

YOL_METHOD(manager_layout) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = req_data(self, context);
  if (selector != sel::layout_start && d->layout_depth <= 0) return kNoOpenRegion;
  Object* server = manager_server(d);
  if (!server) return 0;
  if (selector == sel::layout_start) {
    if (Status s = pending_page(d, server); failed(s)) return s;
  }
  Status s = yolsm(server, selector, count, items, nullptr);
  if (failed(s)) return s;
  if (selector == sel::layout_start) ++d->layout_depth;
  else if (selector == sel::layout_end) --d->layout_depth;
  return s;
}

YOL_METHOD(manager_end_run) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = req_data(self, context);
  d->titles_sent = 0;
  Object* server = manager_server(d);
  if (!server) return 0;
  ServerData* sd = server_data(server);
  for (DestinationRecord* r = sd->destinations; r; r = r->next) mark_unused(r->list);
  mark_unused(sd->overall);
  return yolsm(server, -selector, count, items, nullptr);
}

// A predictive model goes to the model destinations only: output is
// restricted to them for the one object, and the restriction always lifted.
YOL_METHOD(manager_add_model) {
  ManagerData* d = req_data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  Object* server = manager_server(d);
  if (!server || count < 1) return 0;
  // One item per model destination, however many are open.
  std::vector<AttributeItem> wanted;
  for (DestinationRecord* r = server_data(server)->destinations; r; r = r->next)
    if (model_destination(*r)) wanted.push_back(item_i64(attr::query_name, r->id));
  if (wanted.empty()) return 0;
  // The step starts for every destination before the restriction: each
  // one's procedure frame must open and close, or a destination that sees
  // only the step's end writes an end it never began.
  if (d->procedure_state < 1 && failed(s = manager_init(self, d))) return s;
  s = send(self, sel::dest, std::span<AttributeItem>(wanted));
  if (!failed(s)) s = output_model(self, d, items[0], Items(count - 1, items + 1));
  const Status lifted = send(self, sel::dest);
  return failed(s) ? s : lifted;
}

// 1334: whether the graph document is on (set: switches it); 3204: the
// current parent level, the served manager's while forwarding.
YOL_METHOD(manager_setget) {
  if (count < 1) return 0;
  ManagerData* d = req_data(self, context);
  AttributeItem& it = items[0];
  const bool get = selector == sel::get_attrs;
  if (it.id == attr::graph_document_on) {
    SessionControlBlock* b = d->base.session;
    if (!get) {
      if (b) yolgrph(b, item_int(it) ? grswitch::on : grswitch::off, sessopt::static_graph);
      return 0;
    }
    const bool on = b && ((b->static_graph && b->static_graph->destination) || (b->options & sessopt::static_graph));
    it = item_flag(it.id, on ? 1 : 0);
    return 0;
  }
  if (!get) return 0;
  if (d->forwarding && d->forward_to.object) return send(d->forward_to.object, sel::get_attrs, std::span(items, 1));
  it = item_ptr(it.id, d->current_parent);
  return 0;
}

// Item 0: the forwarding manager's request, `new` (it attached itself) or
// `delete` (it goes away); item 1 its items.
YOL_METHOD(manager_proxy) {
  (void)selector;  // not traced: it runs inside the forwarding manager's own new or delete
  ManagerData* d = req_data(self, context);
  if (count < 1) return 0;
  const int32_t request = item_int(items[0]);
  Items given = count > 1 && items[1].type == ty::list ? Items(items[1].v.counted.len, items[1].p.items) : Items(0, nullptr);
  if (request == sel::new_) {
    d->manager_start_flag = 0;
    d->manager_creation_value = 0;
    d->by_events = -1;
    if (given.size() > 0 && given[0].type == ty::object && given[0].v.obj) obj_ref_link(&d->forward_to, given[0].v.obj);
    for (AttributeItem& it : given) {
      if (it.id == attr::by_events) d->by_events = item_int(it);
      else if (it.id == attr::manager_creation_value) d->manager_creation_value = item_int(it);
      else if (it.id == attr::manager_start_flag) d->manager_start_flag = item_int(it);
    }
    if (d->by_events == -1) d->by_events = 1;
    d->procedure_state = -1;
    d->by_state.by_suppressed = 0;
    d->by_state.by_counter = 0;
    return 0;
  }
  if (request != sel::delete_) return 0;
  manager_batch_release(self, d);
  manager_notify_gone(self);
  d->by_state.by_output = nullptr;
  send(self, sel::set_title, item_i32(attr::clear_first, 1));
  Object* server = manager_server(d);
  Status s = 0;
  if (d->procedure_state == 1 && server) {
    s = send(server, sel::dest);
    // The directory of the lent level goes with it; the manager's own comes back below.
    if (d->directory) send(d->directory, sel::delete_, item_ptr(attr::level_out, d->procedure_node));
    d->directory = nullptr;
    d->current_parent = d->procedure_node = d->run_level = d->by_level = nullptr;
  }
  if (d->level_lent && d->forward_to.object) manager_exchange_level(d, manager_data(d->forward_to.object));
  d->level_lent = 0;
  if (d->procedure_state == 1 && server && server_data(server)->open_count != 0)
    send(server, sel::term, item_obj(0, self), item_flag(attr::back_to_saved, 1));
  d->procedure_state = -1;
  obj_ref_unlink(&d->forward_to);
  return s;
}
