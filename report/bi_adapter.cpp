// BI.ADAPTER: the base of the report client's adapters. It keeps what every
// adapter needs (the proxy table, the client, the output manager and the
// string manager) and makes sure each adapter class has one object at a time:
// the class's own word holds it, `new` hands it out again, `delete` forgets it.
#include "report/bi_adapter.h"

#include "host/core/assert.h"
#include "report/quvyolbi.h"

namespace {
Object** class_word(const ClassRecord* cls) { return static_cast<Object**>(cls->shared_data); }

Status adapter_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items || !self) return st::bad_item;
  Object** word = class_word(self->cls);
  YOL_ASSERT(word != nullptr);
  if (*word) {
    answer_obj(items[0], *word);
    items[0].id = 0;
    return 0;
  }
  items[0] = item_obj_out(0);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  AdapterData* d = adapter_data(made, context);
  Items in(count - 1, items + 1);
  d->string_manager = in.obj(attr::string_manager);
  d->proxy_table = static_cast<void* const*>(in.ptr(attr::proxy_table));
  d->client = in.obj(attr::report_client);
  d->output_manager = in.obj(attr::output_manager_of);
  *word = made;
  if (!d->proxy_table) return s;
  s = send(made, sel::init);
  if (failed(s)) {
    // A `new` that fails hands out nothing: the half-made adapter goes.
    call_fixed(made, made->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
  }
  return s;
}

Status adapter_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  Object** word = class_word(self->cls);
  if (word && *word == self) *word = nullptr;
  AdapterData* d = adapter_data(self, context);
  Status term = 0;
  if (d->proxy_table && d->proxy_table[0]) term = send(self, sel::term);
  Status s = call_fixed(self, context->parent, sel::delete_, count, items);
  return failed(term) ? term : s;
}

Status adapter_init(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

const AttributeDeclaration kAttributes[] = {
    {attr::proxy_table, offsetof(AdapterData, proxy_table), attraccess::read_only, ty::v64, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::new_, adapter_new, Bind::class_method},
    {sel::delete_, adapter_delete, Bind::instance},
    {sel::init, adapter_init, Bind::instance},
    {sel::term, adapter_init, Bind::instance},
    {sel::render, nullptr, Bind::declared},
};
}  // namespace

Status biadapt(ClassRequest* request) {
  return setup_class(request,
                     {"BI", "ADAPTER", "YOL.YOL", kBiModules, kAttributes, sizeof(AdapterData), 1, kAdapterClassWord},
                     kMethods);
}
