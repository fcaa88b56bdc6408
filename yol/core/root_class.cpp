// YOL.YOL: the root of the system's classes. Its `new` ties each new object to
// its session: the first words of the object's data point at the session
// control block, so that every method tests the trace switch with one load.
// Building the class installs the writer of every module's method trace lines.
#include "yol/include/yol_object.h"

#include "host/classes/methods.h"
#include "yol/core/setups.h"
#include "yol/core/tracing.h"
#include "yol/include/control_blocks.h"

namespace {
ClassRecord* g_root = nullptr;  // YOL.YOL as last built
// Changes with every build of YOL.YOL: a class's kept answer from before is stale.
uint64_t g_root_mark = 1;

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

// Only objects of YOL.YOL's classes carry the session's trace switch. Every
// traced method asks on entry; the class keeps the answer until YOL.YOL is
// built again.
bool derived_from_root(const ClassRecord* cls) {
  if (!cls) return false;
  if (cls->ancestry_mark == g_root_mark) return cls->ancestry_answer;
  bool derived = false;
  for (const ClassRecord* c = cls; c && !derived; c = c->parent) derived = c == g_root;
  cls->ancestry_answer = derived;
  cls->ancestry_mark = g_root_mark;
  return derived;
}

// The session's trace mask of an object of YOL.YOL's classes; null for others.
const uint32_t* trace_switch(Object* self, const ClassRecord* context) {
  return derived_from_root(context) ? data_of<YolData>(self, context)->trace : nullptr;
}

// Called only while the object's switch is on.
void trace_line(Object*, const ClassRecord* context, int32_t selector, const char* text) {
  yoltrce(context->layout, nullptr, selector, "%s", text);
}

constexpr Method kMethods[] = {{sel::new_, yol_new, Bind::class_method}};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yol(ClassRequest* request) {
  Status s = setup_class(request, {"YOL", "YOL", "BASE.OBJECT", kModules, {}, sizeof(YolData), 3}, kMethods);
  if (failed(s)) return s;
  g_root = request->result;
  ++g_root_mark;
  set_method_trace(trace_line, trace_switch);
  return s;
}
