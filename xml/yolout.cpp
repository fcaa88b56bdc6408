// DATASTEP.YOLOUT: one object per data-step program that builds output
// itself. Every request goes through `process`, which hands it to the
// handler of its kind; `new` and `delete` keep the object's parts: the task's
// output manager (whose chain of data-step objects it joins), its data object
// "NULL" and the list of the styles it made.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "xml/quvdsi.h"
#include "xml/yolout_data.h"
#include "yol/include/yol_services.h"

namespace {
ClassRecord* g_class = nullptr;
constexpr int32_t kMessages = 580;
constexpr int32_t kStartedNote = 705;

struct Route {
  int32_t selector;
  YoloutHandler handler;
};
constexpr Route kRoutes[] = {
    {sel::add_output, yolout_add_output},
    {sel::end_output, yolout_end_output},
    {sel::format_cell, yolout_cell},
    {sel::cell_start, yolout_cell},
    {sel::format_text, yolout_format_text},
    {sel::format_paragraph, yolout_paragraph},
    {sel::row_start, yolout_row},
    {sel::paragraph_start, yolout_paragraph},
    {sel::paragraph_end, yolout_paragraph},
    {sel::href, yolout_wrapped},
    {sel::open_dir, yolout_open_dir},
    {sel::close_dir, yolout_close_dir},
    {sel::title, yolout_title},
    {sel::note, yolout_note},
    {sel::page, yolout_plain_broadcast},
    {sel::table_start, yolout_table_start},
    {sel::table_end, yolout_table_end},
    {sel::image, yolout_image},
    {sel::body_start, yolout_section},
    {sel::body_end, yolout_section},
    {sel::foot_start, yolout_section},
    {sel::foot_end, yolout_section},
    {sel::head_start, yolout_section},
    {sel::head_end, yolout_section},
    {sel::line, yolout_wrapped},
    {sel::paragraph, yolout_wrapped},
    {sel::row_end, yolout_row},
    {sel::cell_end, yolout_cell},
    {sel::element_start, yolout_element},
    {sel::element_end, yolout_element},
    {sel::layout_start_sized, yolout_layout_sized},
    {sel::layout_start_plain, yolout_layout_plain},
    {sel::layout_end, yolout_plain_broadcast},
    {sel::region, yolout_region},
};
static_assert(std::size(kRoutes) == 34, "YOLOUT serves 34 requests");

YoloutHandler handler_of(int32_t selector) {
  for (const Route& r : kRoutes)
    if (r.selector == selector) return r.handler;
  return nullptr;
}

// The task's manager, and the task's string manager with it.
Status make_manager(Object** manager, Object** strings) {
  Object* factory = xobinit(host_current_context());
  if (!factory) return st::out_of_memory;
  AttributeItem items[] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "manager"),
                           item_obj_out(attr::result_object), item_ptr(attr::task_context, host_current_context()),
                           item_obj_out(attr::string_manager_out)};
  const Status s = send(factory, sel::new_inst, std::span<AttributeItem>(items));
  *manager = items[2].v.obj;
  *strings = items[4].v.obj;
  return s;
}

Status new_instance(YoloutData* d, std::string_view package, std::string_view cls, Object** out,
                    std::span<AttributeItem> more = {}) {
  std::vector<AttributeItem> items = {item_text(attr::class_package, package), item_text(attr::class_name, cls),
                                      item_obj_out(attr::result_object)};
  items.insert(items.end(), more.begin(), more.end());
  const Status s = send(d->manager, sel::new_inst, std::span<AttributeItem>(items));
  *out = failed(s) ? nullptr : items[2].v.obj;
  return s;
}

// The manager keeps the head of its data-step objects' chain; the object
// becomes the head, or leaves the chain wherever it stands.
Object* chain_head(Object* manager) {
  AttributeItem head = item_of(attr::datastep_chain, ty::object);
  return failed(send(manager, sel::get_attrs, head)) ? nullptr : head.v.obj;
}

void join_chain(Object* self, YoloutData* d) {
  d->next = chain_head(d->manager);
  send(d->manager, sel::set_attrs, item_obj(attr::datastep_chain, self));
}

void leave_chain(Object* self, YoloutData* d) {
  Object* head = chain_head(d->manager);
  if (head == self) {
    send(d->manager, sel::set_attrs, item_obj(attr::datastep_chain, d->next));
    return;
  }
  for (Object* o = head; o; o = yolout_data(o)->next) {
    if (yolout_data(o)->next != self) continue;
    yolout_data(o)->next = d->next;
    return;
  }
}

Status make_parts(YoloutData* d) {
  AttributeItem data_items[] = {item_i32(attr::output_properties, -1), item_of(attr::name, ty::handle),
                                item_of(attr::label, ty::handle)};
  data_items[1].v.ptr = yolout_handle(d, "NULL");
  data_items[2].v.ptr = yolout_handle(d, "Data NULL Table");
  Status s = new_instance(d, "yol", "dsuper", &d->data, data_items);
  if (failed(s)) return s;
  return new_instance(d, "collection", "list", &d->style_list);
}

Status yolout_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Object* manager = nullptr;
  Object* strings = nullptr;
  Status s = make_manager(&manager, &strings);
  if (failed(s)) return s;
  s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* made = failed(s) ? nullptr : items[0].v.obj;
  if (!made) {
    if (manager) host_delete(manager);
    return failed(s) ? s : st::out_of_memory;
  }
  TraceGuard trace(made, context, selector);
  YoloutData* d = yolout_data(made);
  d->strings = strings;
  d->manager = manager;
  join_chain(made, d);
  s = make_parts(d);
  if (failed(s)) {
    // A half-made object is not handed out: nothing of it would ever be deleted.
    trace.cancel();
    host_delete(made);
    answer_obj(items[0], nullptr);
    return s;
  }
  std::memcpy(d->section_name, "data", 4);
  d->section_length = 4;
  xpmlog(kMessages, kStartedNote);
  return s;
}

// What an object being deleted still holds open is ended first: the table,
// an output opened by add_output (its rows would never reach the
// destinations otherwise), then the groups, innermost first.
Status close_open_parts(Object* self, YoloutData* d) {
  Status s = 0;
  if (d->table_open) s = yolout_self(self, sel::table_end);
  if (!failed(s) && d->output) s = yolout_self(self, sel::end_output);
  while (!failed(s) && d->groups && !d->groups->empty()) s = yolout_self(self, sel::close_dir);
  return s;
}

Status yolout_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  YoloutData* d = yolout_data(self);
  const Status closed = close_open_parts(self, d);
  if (d->style_list) {
    yolout_drop_styles(d);
    host_delete(d->style_list);
  }
  if (d->data) host_delete(d->data);
  for (Object* group : d->groups ? *d->groups : std::vector<Object*>{}) host_delete(group);
  delete d->groups;
  if (d->manager) {
    leave_chain(self, d);
    host_delete(d->manager);
  }
  trace.cancel();
  const Status root = call_fixed(self, context->parent, sel::delete_, count, items);
  return failed(closed) ? closed : root;
}

constexpr auto kMethods = [] {
  std::array<Method, 2 + std::size(kRoutes)> rows{};
  rows[0] = {sel::new_, yolout_new, Bind::class_method};
  rows[1] = {sel::delete_, yolout_delete, Bind::instance};
  for (size_t i = 0; i < std::size(kRoutes); ++i) rows[i + 2] = {kRoutes[i].selector, yolout_process, Bind::instance};
  return rows;
}();
// The class record names a module that exists nowhere: the catalog finds the
// class's code by its package and name, never by this name.
const char* const kModules[] = {"QUVYOLI "};
}  // namespace

Status yolout_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  const YoloutHandler handler = handler_of(selector);
  if (!handler) {
    const std::string name(wobsels(selector));
    xpslog("%2zUnknown method: %s", name.c_str());
    return 0;
  }
  return handler(self, yolout_data(self), selector, count > 0 ? count : 0, items);
}

YoloutData* yolout_data(Object* self) { return data_of<YoloutData>(self, g_class); }
ClassRecord* yolout_class() { return g_class; }

Status yolout_self(Object* self, int32_t selector) { return send(self, selector); }

StringHandle yolout_handle(YoloutData* d, std::string_view text) {
  if (text.empty()) return nullptr;
  return yolv::yolstxt(d->strings, text.data(), size32(text.size()));
}

Status yolout(ClassRequest* request) {
  Status s = setup_class(request, {"DATASTEP", "YOLOUT", "YOL.YOL", kModules, {}, sizeof(YoloutData)}, kMethods);
  if (!failed(s)) g_class = request->result;
  return s;
}

