// PRINTER.ENV_MGR: the environment manager of a printer document. It hands
// out image numbers and makes the image library of the page globals on first
// use; it gives the library back when it goes.
#include "destinations/generic/include/gendoc/env_mgr.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/classes.h"
#include "host/graphics/image_module.h"
#include "host/classes/methods.h"

namespace {
struct PsoEnvMgrData {
  int32_t image_counter;
};

int32_t g_offset = -1;

PsoEnvMgrData* pso_mgr(Object* manager) {
  return reinterpret_cast<PsoEnvMgrData*>(reinterpret_cast<char*>(manager) + sizeof(Object) + g_offset);
}

// 2583: the next image number into every item 2585.
Status mgr_ensure_image(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  PsoEnvMgrData* d = pso_mgr(self);
  ++d->image_counter;
  if (PageGlobals* g = envmgr_data(self)->globals; g && !g->images) {
    g->images = new (std::nothrow) ImageLibrary;
    if (g->images) g->images->device = static_cast<PrinterDevice*>(g->drawing_device);
  }
  gen_each_item(count, items, [&](AttributeItem& it) {
    if (it.id == attr::image_number) it = item_i32(attr::image_number, d->image_counter);
  });
  return 0;
}

Status mgr_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    if (PageGlobals* g = envmgr_data(self)->globals) {
      delete g->images;
      g->images = nullptr;
    }
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

constexpr Method kMethods[] = {
    {sel::ensure_image, mgr_ensure_image, Bind::instance},
    {sel::delete_, mgr_delete, Bind::instance},
};
}  // namespace

Status psoemgr(ClassRequest* request) {
  return printer_level_class(request, "ENV_MGR", "ENV_MGR", sizeof(PsoEnvMgrData), kMethods, {}, &g_offset);
}
