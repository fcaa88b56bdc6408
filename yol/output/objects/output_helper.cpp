// YOL.OUTPUT_HELPER: lets a row producer write a table without handling
// output objects. It owns (or is given) a YOL.DATA, passes column
// declarations on to it, initialises it and adds the output object at the
// first row, and ends the output whenever the manager starts a new by-group,
// so that the next row opens a new output object on the same data object.
#include <string_view>

#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_manager.h"
#include "yol/include/yol_object.h"

namespace {
constexpr Status kNoManager = st::make(0x80122002u);

namespace helperstate {
constexpr int32_t uninitialised = 1;  // the helper made the data object and has not initialised it
constexpr int32_t add_next = 2;       // the next put adds an output object
constexpr int32_t open = 4;           // an output object is open
}  // namespace helperstate

struct HelperData : YolData {
  Object* data;          // 504
  Object* output;        // 505
  Object* manager;
  StringHandle template_name;  // 339
  int32_t state;
};

HelperData* helper(Object* self) {
  return reinterpret_cast<HelperData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// The creation items before the first 148: what the helper takes (their ids
// are cleared before the items reach the parent's new).
struct Creation {
  StringHandle name = nullptr;
  StringHandle template_name = nullptr;
  Object* data = nullptr;
};

Creation take_creation_items(int32_t count, AttributeItem* items) {
  Creation c;
  for (int32_t i = 1; i < count && items[i].id != attr::output_properties; ++i) {
    AttributeItem& it = items[i];
    if (it.id == attr::name) c.name = static_cast<StringHandle>(it.v.ptr);
    else if (it.id == attr::template_name) c.template_name = static_cast<StringHandle>(it.v.ptr);
    else if (it.id == attr::data_object) c.data = it.v.obj;
    else continue;
    it.id = 0;
  }
  return c;
}

Status make_data(Object* o, HelperData* d, StringHandle name) {
  AttributeItem made = item_obj_out(attr::result_object);
  Status s = send(d->manager, sel::new_inst, item_text(attr::class_package, "yol"), item_text(attr::class_name, "data"),
                  made, item_ptr(attr::task_context, o->pool ? o->pool->owner : nullptr),
                  item_i32(attr::output_properties, -1), handle_item(attr::name, name));
  if (failed(s)) return s;
  if (!made.v.obj) return st::out_of_memory;
  d->data = made.v.obj;
  d->state |= helperstate::uninitialised;
  return 0;
}

Status helper_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (count < 1) return st::bad_item;
  const Creation c = take_creation_items(count, items);
  TaskControlBlock* task = yolilcb(host_current_context(), tcbkind::procedure);
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* o = items[0].v.obj;
  if (failed(s) || !o) return failed(s) ? s : st::out_of_memory;
  TraceGuard trace(o, context, selector);
  HelperData* d = helper(o);
  d->manager = task ? task->principal : nullptr;
  d->data = c.data;
  d->template_name = c.template_name;
  if (!d->manager) s = kNoManager;
  else if (c.name && !c.data) s = make_data(o, d, c.name);
  if (!failed(s)) {
    d->state |= helperstate::add_next;
    s = send(d->manager, sel::add_dependent, item_obj(0, o), item_i32(attr::aspect, attr::output_interface));
    if (!failed(s)) s = send(d->manager, sel::add_dependent, item_obj(0, o), item_i32(attr::aspect, sel::bygroup));
  }
  if (failed(s)) {
    // A failed new hands back no object, and nothing it made.
    trace.cancel();
    if (d->state & helperstate::uninitialised) host_delete(d->data);
    call_fixed(o, context->parent, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
  }
  return s;
}

Status helper_delegate(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  HelperData* d = helper(self);
  if (!d->data) return st::bad_item;
  return wobmth(d->data, nullptr, selector, count, items);
}

Status helper_put(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  HelperData* d = helper(self);
  if (!d->data) return st::bad_item;
  if (d->state & helperstate::uninitialised) {
    if (Status s = send(d->data, sel::init); failed(s)) return s;
    d->state &= ~helperstate::uninitialised;
  }
  if (d->state & helperstate::add_next) {
    AttributeItem output = item_obj_out(attr::positional);
    Status s = send(d->manager, sel::add_output, output, item_obj(attr::data_object, d->data),
                    handle_item(attr::template_name, d->template_name));
    if (failed(s)) return s;
    d->output = output.v.obj;
    d->state = (d->state & ~helperstate::add_next) | helperstate::open;
  }
  return wobmth(d->data, nullptr, sel::put, count, items);
}

// A new by-group: the rows so far go out with the open output, which ends.
Status helper_bygroup(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  HelperData* d = helper(self);
  if (!(d->state & helperstate::open)) return 0;
  if (Status s = send(d->data, sel::term, item_i32(attr::group_end, 1)); failed(s)) return s;
  if (Status s = send(d->manager, sel::end_output, item_obj(attr::output_interface, d->output)); failed(s)) return s;
  d->output = nullptr;
  d->state = (d->state & ~helperstate::open) | helperstate::add_next;
  return 0;
}

// The data object's last rows are delivered and the open output ended; the
// helper goes even when one of them fails (the first failure is answered).
Status helper_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  HelperData* d = helper(self);
  Status first = 0;
  {
    TraceGuard trace(self, context, selector);
    if (d->data && (d->state & helperstate::uninitialised)) host_delete(d->data);  // never initialised: nobody reads it
    else if (d->data) first = send(d->data, sel::term);
    if (d->state & helperstate::open) {
      const Status ended = send(d->manager, sel::end_output, item_obj(attr::output_interface, d->output));
      if (!failed(first)) first = ended;
    }
    d->data = d->output = nullptr;
    d->state = 0;
  }
  const Status deleted = call_fixed(self, context->parent, sel::delete_, count, items);
  return failed(first) ? first : deleted;
}

constexpr int32_t kRo = attraccess::read_only;
template <class M>
int32_t at(M HelperData::*member) {
  static const HelperData probe{};
  return static_cast<int32_t>(reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
}
const AttributeDeclaration kAttributes[] = {
    {attr::data_object, at(&HelperData::data), kRo, ty::object, 0, 0, 0},
    {attr::output_interface, at(&HelperData::output), kRo, ty::object, 0, 0, 0},
    {attr::template_name, at(&HelperData::template_name), kRo, ty::handle, 0, 0, 0},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolhelp(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, helper_new, Bind::class_method},
      {sel::set_col, helper_delegate, Bind::instance},
      {sel::new_col, helper_delegate, Bind::instance},
      {sel::put, helper_put, Bind::instance},
      {sel::bygroup, helper_bygroup, Bind::instance},
      {sel::delete_, helper_delete, Bind::instance},
  };
  return setup_class(request, {"YOL", "OUTPUT_HELPER", "YOL.YOL", kModules, kAttributes, sizeof(HelperData)},
                     kMethods);
}
