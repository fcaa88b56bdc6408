// GENDOC.FONT: a font of the page globals' device for the font attributes of an
// environment record, with its metrics (attribute 626 answers the font record).
// The text-output and printer font classes derive from it.
#include "destinations/generic/engine/engine_classes.h"
#include "destinations/generic/include/engine/fonts.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "yol/include/yol_object.h"

namespace {
struct FontObjectData : YolData {
  PageGlobals* globals;
  FontData font;
};

FontObjectData* font_data(Object* font) {
  return reinterpret_cast<FontObjectData*>(reinterpret_cast<char*>(font) + sizeof(Object));
}

Status font_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  Items in(count, items);
  auto* globals = static_cast<PageGlobals*>(in.ptr(attr::page_globals));
  const AttributeItem* given = in.find(attr::font_record);
  AttributeItem* record = given && given->type == ty::list ? given->p.items : nullptr;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  FontObjectData* f = font_data(obj);
  f->globals = globals;
  f->font.family_index = -1;
  if (!globals) return s;  // a text document has no device: the font has no metrics
  const Status r = resolve_font(globals, record, &f->font);
  if (failed(r)) {
    // The creator never sees a half-made font.
    trace.cancel();
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return r;
  }
  return s;
}

Status font_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    FontObjectData* f = font_data(self);
    free_font(f->globals, &f->font);
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status font_attribute(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::get_attrs) answer_ptr(items[0], &font_data(self)->font);
  return 0;
}

const AttributeDeclaration kAttributes[] = {
    {attr::font, -1, attraccess::read_write, ty::pointer, 0, 0, 0},
};
constexpr Method kMethods[] = {
    {sel::new_, font_new, Bind::class_method},
    {sel::delete_, font_delete, Bind::instance},
    {attr::font, font_attribute, Bind::accessor},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status genfont(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "FONT", "YOL.YOL", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(FontObjectData)), 0x801},
                     kMethods);
}
