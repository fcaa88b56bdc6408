// YOL.VIEW, the root of every view: binds a destination's adapter to one output
// object's data (dependent of both, a copy of the interface, a string set, a
// reader of the data object) and undoes all of it when it ends.
#include "destinations/oda/include/view.h"

#include "destinations/oda/quvoda.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"

namespace {
constexpr int32_t kDefaultStringSetSize = 1024;
constexpr int32_t kAdapterDeleted = 4;

ViewData* data(Object* self, const ClassRecord* context) { return data_of<ViewData>(self, context); }

Status register_with(Object* self, Object* model) { return send(model, sel::add_dependent, item_obj(0, self)); }

Status view_model(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  ViewData* d = data(self, context);
  OutputInterface* given = nullptr;
  bool have_output = false;
  Status s = 0;
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::adapter_object && !d->adapter) {
      d->adapter = it.v.obj;
      s = register_with(self, d->adapter);
    } else if (it.id == attr::output_interface && it.type == ty::pointer) {
      given = static_cast<OutputInterface*>(it.v.ptr);
      d->interface_copy = *given;
      have_output = true;
      s = register_with(self, d->interface_copy.output);
    } else if (it.id == attr::output_interface) {
      s = send(it.v.obj, sel::export_interface, item_ptr(0, &d->interface_copy));
      if (!failed(s)) s = register_with(self, it.v.obj);
      have_output = true;
    } else if (it.id == attr::reader_items) {
      d->reader_count = it.v.counted.len;
      d->reader_items = it.p.items;
    }
    if (failed(s)) return s;
  }
  if (!have_output) return st::bad_item;
  return send(self, sel::setup, item_list(attr::reader_items, d->reader_items, static_cast<uint16_t>(d->reader_count)),
              item_ptr(attr::output_interface, given ? given : &d->interface_copy));
}

Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ViewData* d = data(self, context);
  const OutputInterface& out = d->interface_copy;
  if (d->string_set_size != -1 && out.string_manager) {
    AttributeItem set = item_of(0, ty::pointer);
    Status s = send(out.string_manager, sel::string_set, set,
                    item_i64(attr::page_size, d->string_set_size ? d->string_set_size : kDefaultStringSetSize),
                    item_ptr(attr::pool, self->pool));
    if (failed(s)) return s;
    if (!set.v.ptr) return st::out_of_memory;  // the string manager answers no set when memory runs out
    d->strings = set.v.ptr;
  }
  if (!out.data) return 0;
  AttributeItem transfer = item_of(attr::transfer, ty::pointer);
  Status s = send(out.data, sel::init_transfer, transfer, item_obj(attr::reader, self),
                  item_i32(attr::callback, sel::process_data));
  if (failed(s)) return s;
  d->transfer = static_cast<TransferRecord*>(transfer.v.ptr);
  return 0;
}

Status view_unlink(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ViewData* d = data(self, context);
  OutputInterface& out = d->interface_copy;
  Status s = 0;
  if (out.data) {
    if (d->transfer) s = send(out.data, sel::term_transfer, item_ptr(0, d->transfer));
    d->transfer = nullptr;
    out.data = nullptr;
  }
  out.templ = nullptr;
  if (out.output) {
    s = send(out.output, sel::remove_dependent, item_obj(0, self));
    out.output = nullptr;
    out.view_name = nullptr;
    out.path_node = nullptr;
  }
  if (d->strings && out.string_manager) {
    s = send(out.string_manager, sel::del_string_set, item_ptr(0, d->strings));
    d->strings = nullptr;
  }
  return s;
}

Status view_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ViewData* d = data(self, context);
  Status s = send(self, sel::unlink);
  if (d->adapter) {
    s = send(d->adapter, sel::remove_dependent, item_obj(0, self));
    d->adapter = nullptr;
  }
  Pool* pool = self->pool;
  const bool shared = d->shared_pool == 1;
  trace.exit();  // the object is gone after the root delete
  call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  if (!shared) xmpoold(pool);
  return s;
}

Status view_end_output(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  trace.exit();  // the object is gone after its delete
  return send(self, sel::delete_);
}

// The adapter's deletion (776 with value 4) and the output's end delete the
// view; the trace ends before those, as the view does not outlive them.
Status view_update(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::make(0x80122041u);
  switch (items[0].id) {
    case attr::template_name:
    case attr::attribute_set: return 0;
    case attr::output_interface: {
      // The output object tells its dependents of its end with its interface:
      // the view of that output ends with it, before the data object and the
      // destination's document can go (a view left open would close its table
      // in a document already deleted).
      const auto* out = items[0].type == ty::pointer ? static_cast<const OutputInterface*>(items[0].v.ptr) : nullptr;
      const ViewData* d = data(self, context);
      if (!out || !out->output || out->output != d->interface_copy.output) return 0;
      trace.exit();
      return send(self, sel::end_output);
    }
    case attr::adapter_object:
      if (count < 2 || item_int(items[1]) != kAdapterDeleted) return 0;
      trace.exit();
      return send(self, sel::delete_);
    default: return st::make(0x80122041u);
  }
}

Status view_attribute(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items,
                      Callable*) {
  ViewData* d = data(self, context);
  AttributeItem& it = items[0];
  if (selector == sel::set_attrs) d->shared_pool = item_int(it);
  else it = item_i32(it.id, d->shared_pool);
  it.status = 0;
  return 0;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::shared_pool, -1, attraccess::read_write, ty::i32, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::model, view_model, Bind::instance},
    {sel::update, view_update, Bind::instance},
    {sel::unlink, view_unlink, Bind::instance},
    {sel::delete_, view_delete, Bind::instance},
    {sel::end_output, view_end_output, Bind::instance},
    {sel::setup, view_setup, Bind::instance},
    {sel::process_data, nullptr, Bind::declared},
    {attr::shared_pool, view_attribute, Bind::accessor},
};
const char* const kModules[] = {"QUVODA  "};
}  // namespace

Status yolview(ClassRequest* request) {
  return setup_class(request, {"YOL", "VIEW", "YOL.YOL", kModules, kAttributes, sizeof(ViewData), 3}, kMethods);
}
