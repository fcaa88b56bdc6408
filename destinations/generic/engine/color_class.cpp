// GENDOC.COLOR: a colour of the page globals' device. It keeps the page
// globals; the destinations' colour classes turn the colour record
// (item 1816) into a device colour and answer attribute 627.
#include "destinations/generic/engine/engine_classes.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "yol/include/yol_object.h"

namespace {
struct ColorObjectData : YolData {
  PageGlobals* globals;
};

Status color_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  Items in(count, items);
  auto* globals = static_cast<PageGlobals*>(in.ptr(attr::page_globals));
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  reinterpret_cast<ColorObjectData*>(reinterpret_cast<char*>(obj) + sizeof(Object))->globals = globals;
  return s;
}

Status color_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  { TraceGuard trace(self, context, sel::delete_); }  // the object is gone after the root delete
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

constexpr Method kMethods[] = {
    {sel::new_, color_new, Bind::class_method},
    {sel::delete_, color_delete, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status gencolor(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "COLOR", "YOL.YOL", kModules, {}, static_cast<int32_t>(sizeof(ColorObjectData)), 0x801},
                     kMethods);
}
