// YOL.ODA, the root destination adapter: registers with the session's server,
// keeps the destination's selection list, makes one view of the destination's
// family for every output object it is sent, and deletes its views before it
// disconnects.
#include "destinations/oda/include/oda.h"

#include <algorithm>
#include <span>
#include <cstring>
#include <string>
#include <string_view>

#include "destinations/oda/quvoda.h"
#include "host/classes/attribute_rows.h"
#include "host/core/conditions.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_interface.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kViewNameMax = 32;

OdaData* data(Object* self, const ClassRecord* context) { return data_of<OdaData>(self, context); }

Object* session_server(const OdaData* d) { return d->base.session ? d->base.session->server.object : nullptr; }

// The destination name: the first 2752 among the items behind item 0,
// following continuations.
const AttributeItem* find_name(int32_t count, const AttributeItem* items, int32_t from) {
  for (int32_t i = from; i < count; ++i) {
    if (items[i].id == attr::continuation) {
      if (const AttributeItem* f = find_name(items[i].v.counted.len, items[i].p.items, 0)) return f;
    } else if (items[i].id == attr::context_name) {
      return &items[i];
    }
  }
  return nullptr;
}

// The steps of new after the object exists: its name, the task's principal
// object, the registration with the server.
Status connect(Object* o, ClassRecord* context, int32_t selector, const AttributeItem* name) {
  TraceGuard trace(o, context, selector);
  OdaData* d = data(o, context);
  TaskContext* task = o->pool && o->pool->owner ? o->pool->owner : host_current_context();
  d->task_block = yolv::yolilcb(task, 1);
  // In a task the block is always made: without it the destination would
  // not be the task's principal object, and nothing would say so.
  if (task && !d->task_block) return st::out_of_memory;
  AttributeItem set = item_text(attr::context_name, name ? name->text_view() : std::string_view());
  Status s = send(o, sel::set_attrs, std::span(&set, 1));
  if (failed(s)) return s;
  if (d->task_block) d->task_block->principal = o;
  Object* server = session_server(d);
  if (!server) return 0;
  AttributeItem id = item_of(0, ty::i64);
  s = send(server, sel::connect_oda, item_obj(0, o), id, item_of(0, ty::pointer), item_of(0, ty::pointer));
  if (failed(s)) return s;
  d->destination_number = id.v.i64;
  return 0;
}

Status oda_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  const AttributeItem* name = find_name(count, items, 1);
  items[0] = item_obj_out(0);
  Status s = call_fixed(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  Object* o = items[0].v.obj;
  s = connect(o, context, selector, name);
  if (failed(s)) {
    // A failed new hands back no object: nothing was registered, so the
    // parent's delete is all it takes.
    OdaData* d = data(o, context);
    if (d->task_block && d->task_block->principal == o) d->task_block->principal = nullptr;
    call_fixed(o, context->parent, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
  }
  return s;
}

// The delete starts at the object's own class: every level above closes what
// it holds (an HTML destination its files) before the root unregisters it.
Status oda_end(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  send(self, sel::delete_);
  return 0;
}

Status oda_term(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;  // the host keeps no per-task format or expression-reader state to release yet
}

// The server sends 525 again when an open destination's options change: a list
// with entries keeps its sense, so an exclusion list stays one.
Status oda_presentation(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  OdaData* d = data(self, context);
  Items in(count, items);
  if (in.empty()) return st::bad_item;
  d->selection = static_cast<SelectionList*>(in[0].v.ptr);
  if (d->selection && !d->selection->first) {
    d->selection->empty_match = 1;
    d->selection->sense = 0;
    d->selection->each_match = 0;
  }
  return 0;
}

Status oda_sel(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  if (SelectionList* l = data(self, context)->selection) {
    l->empty_match = 1;
    l->sense = 0;
  }
  return 0;
}

Status oda_refresh(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) {
    wrmksub({data(self, context)->destination_name, std::to_string(selector)});
    return st::bad_item;
  }
  items[0] = item_flag(0, 0);
  return 0;
}

// The view-class name the output asks for: its own (423), else its template's (620).
std::string view_name(const OutputInterface* out) {
  char buffer[kViewNameMax] = {};
  if (out->view_name && out->string_manager) {
    AttributeItem get[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::buffer, ty::text)};
    get[0].v.ptr = out->view_name;
    get[1].v.counted.cap = kViewNameMax;
    get[1].p.ptr = buffer;
    if (failed(send(out->string_manager, sel::get_string, std::span<AttributeItem>(get))) || !get[1].p.text) return {};
    return std::string(get[1].p.text, std::min<size_t>(get[1].v.counted.len, kViewNameMax));
  }
  if (!out->templ) return {};
  AttributeItem item = item_of(attr::view_class, ty::text);
  if (failed(send(out->templ, sel::get_attrs, item)) || item.status != 0 || !item.p.text) return {};
  return std::string(item.p.text, std::min<size_t>(item.v.counted.len, kViewNameMax));
}

// Views that live in the output object's pool.
bool shares_pool(std::string_view family, std::string_view name) {
  if (name == "BY_VIEW") return true;
  return family == "MONOSPACE" && (name == "TABLE_VIEW" || name == "BATCH_VIEW" || name == "TREE_VIEW");
}

// A failure is logged once and raised as a condition of the step (1016 for
// memory); one already reported passes on silently. The view goes either way.
Status add_output_failed(Status s, Object* view) {
  if (view) host_delete(view);
  if ((static_cast<uint32_t>(s) & 0x803FFFFFu) == static_cast<uint32_t>(st::reported)) return s;
  xprrlog(0, s);
  const bool memory = s == st::out_of_memory || s == st::make(0x8000801Eu);
  xyesxc(memory ? 1016 : 1012);
  return st::make(0x80000000u);
}

Status oda_add_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  OdaData* d = data(self, context);
  if (count < 1 || !items[0].v.ptr) return st::bad_item;
  auto* out = static_cast<OutputInterface*>(items[0].v.ptr);
  if (out->under_group && d->skip_flagged) return 0;
  out->destination_word = d->interface_object;
  const std::string name = view_name(out);
  if (name.empty()) return 0;
  const bool shared = shares_pool(d->family_name, name);
  Pool* pool = shared && out->output ? out->output->pool : wmrpc(0, 1024, 0, self->pool ? self->pool->owner : nullptr);
  if (!pool) return add_output_failed(st::out_of_memory, nullptr);
  Object* view = nullptr;
  AttributeItem make[] = {item_text(attr::class_package, d->family_name), item_text(attr::class_name, name),
                          item_obj_out(attr::result_object),       item_ptr(attr::pool, pool),
                          item_i32(attr::separator, -1),           item_i32(attr::shared_pool, shared ? 1 : 0)};
  Status s = send(xobinit(self->pool ? self->pool->owner : nullptr), sel::new_inst, std::span(make, 6));
  if (failed(s)) {
    if (!shared) xmpoold(pool);
    return add_output_failed(s, nullptr);
  }
  view = make[2].v.obj;
  s = send(self, sel::setup, item_ptr(0, out), item_obj(0, view));
  if (!failed(s)) s = send(view, sel::model, item_obj(attr::adapter_object, self), item_ptr(attr::output_interface, out));
  return failed(s) ? add_output_failed(s, view) : s;
}

Status oda_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  OdaData* d = data(self, context);
  Status s = send(self, sel::deleting, item_i32(attr::reader_items, -1), item_obj(attr::adapter_object, self),
                  item_i32(0, 4));
  if (failed(s)) return s;
  if (Object* server = session_server(d)) {
    s = send(server, sel::disconnect_oda, item_i64(0, d->destination_number));
    if (failed(s)) return s;
  }
  if (d->task_block && d->task_block->principal) {
    xobdepd(self);
    d->task_block->principal = nullptr;
  }
  trace.exit();  // the object is gone after the root delete
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status oda_accept(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// A text kept in a fixed field, cut to its room.
template <size_t N>
void copy_text(char (&field)[N], std::string_view v) {
  const size_t n = std::min(v.size(), N - 1);
  std::memcpy(field, v.data(), n);
  field[n] = '\0';
}

#define ODA_TEXT(name, member)                                            \
  YOL_ATTR_ROW(name, ty::text, it = item_text(it.id, d.member),           \
               [](Object*, OdaData& o, AttributeItem& it) -> Status {     \
                 copy_text(o.member, it.text_view());                     \
                 return 0;                                                \
               })
// A pointer or object row whose writes take the item's value as it stands.
#define ODA_VALUE(name, type_, answer, member, field)                     \
  YOL_ATTR_ROW(name, type_, it = answer(it.id, d.member),                 \
               [](Object*, OdaData& o, AttributeItem& it) -> Status {     \
                 o.member = static_cast<decltype(o.member)>(it.v.field);  \
                 return 0;                                                \
               })
constexpr AttributeRow<OdaData> kRows[] = {
    YOL_ATTR_READ(dest_id, ty::i64, item_i64(id, d.destination_number)),
    ODA_TEXT(adapter_family, family_name),
    ODA_TEXT(context_name, destination_name),
    ODA_VALUE(sense, ty::pointer, item_ptr, selection, ptr),
    ODA_VALUE(string_manager, ty::object, item_obj, string_manager, obj),
    ODA_VALUE(style, ty::object, item_obj, interface_object, obj),
};
#undef ODA_TEXT
#undef ODA_VALUE
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;

constexpr Method kMethods[] = {
    {sel::new_, oda_new, Bind::class_method},
    {sel::end, oda_end, Bind::instance},
    {sel::term, oda_term, Bind::instance},
    {sel::presentation, oda_presentation, Bind::instance},
    {sel::add_output, oda_add_output, Bind::instance},
    {sel::dataset, nullptr, Bind::declared},
    {sel::setup, nullptr, Bind::declared},
    {sel::page, nullptr, Bind::declared},
    {sel::title, nullptr, Bind::declared},
    {sel::event, nullptr, Bind::declared},
    {sel::directory_start, nullptr, Bind::declared},
    {sel::dirf, nullptr, Bind::declared},
    {sel::end_output, nullptr, Bind::declared},
    {sel::unnamed_root_declared, nullptr, Bind::declared},
    {sel::end_run, nullptr, Bind::declared},
    {sel::lockit, nullptr, Bind::declared},
    {sel::unlock, nullptr, Bind::declared},
    {sel::init, nullptr, Bind::declared},
    {sel::bygroup, nullptr, Bind::declared},
    {sel::sel, oda_sel, Bind::instance},
    {sel::delete_, oda_delete, Bind::instance},
    {sel::refresh, oda_refresh, Bind::instance},
    {sel::layout_start, oda_accept, Bind::instance},
    {sel::layout_end, oda_accept, Bind::instance},
    {sel::region, oda_accept, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<OdaData, kRows, data>);
const char* const kModules[] = {"QUVODA  "};
}  // namespace

Status oda(ClassRequest* request) {
  return setup_class(request, {"YOL", "ODA", "YOL.YOL", kModules, kAttributes, sizeof(OdaData), 0x801}, kTable);
}
