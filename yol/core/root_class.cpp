// YOL.YOL: the root of the system's classes. Its `new` ties each new object to
// its session: the first words of the object's data point at the session
// control block, so that every method tests the trace switch with one load.
#include "yol/include/yol_object.h"

#include "host/selectors.h"
#include "yol/include/control_blocks.h"
#include "yol/core/setups.h"

namespace {
Status yol_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  items[0].id = 0;
  items[0].type = ty::object;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TaskContext* owner = obj->pool ? obj->pool->owner : nullptr;
  SessionControlBlock* block = yolggcb(owner);
  if (!block) {
    call_fixed(obj, obj->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::no_session_block;
  }
  auto* data = data_of<YolData>(obj, context);
  data->trace = &block->trace_mask;
  data->options = &block->options;
  data->session = block;
  return s;
}

const MethodDeclaration kClassMethods[] = {{sel::new_, 0, 0}};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yol(ClassRequest* request) {
  return setup_class(request,
                     {"YOL", "YOL", "BASE.OBJECT", kModules, kClassMethods, {}, {}, sizeof(YolData), 3},
                     {{sel::new_, yol_new, 0}});
}
