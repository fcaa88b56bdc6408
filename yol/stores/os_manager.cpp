// YOL.OS_MANAGER: the class set-up, `new`, `delete` and the check-value method.
// The path editing methods live in os_manager_path.cpp, the queries in
// os_manager_show.cpp, lookup in template_lookup.cpp and writing in
// template_stores.cpp.
#include "yol/stores/os_manager.h"

#include <new>

#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "yol/include/control_blocks.h"
#include "yol/core/setups.h"
#include "yol/core/shared_templates.h"
#include "yol/stores/template_listing.h"
#include "yol/stores/template_lookup.h"
#include "yol/stores/template_stores.h"
#include "yol/core/tracing.h"

namespace {
Status osm_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  auto* d = data_of<OsManagerData>(obj, context);
  new (&d->lock) TaskLock();
  wtsini(&d->lock);
  d->lock_live = 1;
  trace_method_line(obj, context, sel::new_, "Exited.");  // its `new` writes no "Entered."
  return s;
}

// Frees the saved paths with their entries; the status of the last failed closing.
Status free_saved(Object* self, OsManagerData* d) {
  Status last = 0;
  while (SavedPath* p = d->saved) {
    d->saved = p->older;
    Status s = osm_free_chain(self, p->first);
    if (failed(s)) last = s;
    pool_free(self->pool, p);
  }
  return last;
}

Status osm_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, sel::delete_);
  auto* d = data_of<OsManagerData>(self, context);
  Status last = osm_free_chain(self, d->first);
  d->first = d->last = nullptr;
  Status saved = free_saved(self, d);
  if (failed(saved)) last = saved;
  pool_free(self->pool, d->scratch);
  d->scratch = nullptr;
  d->scratch_size = 0;
  if (d->lock_live) {
    d->lock.~TaskLock();
    d->lock_live = 0;
  }
  shared_templates_forget(self);
  template_stores_changed();
  trace.exit();
  Status p = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return failed(last) ? last : p;
}

// 2022: the check value of a template name (item 0, text) into item 1 (int).
Status osm_check_value(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard traced(self, context, selector);
  if (count < 2 || items[0].type != ty::text) return st::bad_item;
  auto* d = data_of<OsManagerData>(self, context);
  const uint32_t* table = d->yol.session ? d->yol.session->crc_table : nullptr;
  items[1] = item_i32(items[1].id, static_cast<int32_t>(template_check_value(table, items[0].text_view())));
  return 0;
}

// A method that may change the path or what its stores hold: a template
// restored after it is restored anew rather than shared with those before.
template <MethodFn method>
Status changing(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable* callable) {
  const Status s = method(self, context, selector, count, items, callable);
  template_stores_changed();
  return s;
}

const AttributeDeclaration kAttributes[] = {{attr::writable, -1, attraccess::read_only, ty::flag, 0, 0, 0}};
// The check value (2022) is computed here rather than in a second module.
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolosm(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, osm_new, Bind::class_method},
      {sel::add, changing<osm_add>, Bind::instance},
      {sel::remove, changing<osm_remove>, Bind::instance},
      {sel::clear, changing<osm_clear>, Bind::instance},
      {sel::query, osm_query, Bind::instance},
      {sel::save, changing<osm_save>, Bind::instance},
      {sel::previous, changing<osm_previous>, Bind::instance},
      {sel::show, osm_show, Bind::instance},
      {sel::reverse, changing<osm_reverse>, Bind::instance},
      {sel::remove_dups, changing<osm_remove_dups>, Bind::instance},
      {sel::check_value, osm_check_value, Bind::instance},
      {sel::ptype, osm_ptype, Bind::instance},
      {sel::restore, osm_restore, Bind::instance},
      {sel::persist, changing<osm_persist>, Bind::instance},
      {sel::persist_link, changing<osm_persist>, Bind::instance},
      {sel::delete_, osm_delete, Bind::instance},
      {sel::delete_tmpl, changing<osm_delete_tmpl>, Bind::instance},
      {sel::list, osm_list, Bind::instance},
      {sel::list_all, osm_list_all, Bind::instance},
      {sel::new_template, changing<osm_new_template>, Bind::instance},
      {sel::copypath, changing<osm_copypath>, Bind::instance},
      {sel::set_macro_var, osm_set_macro_var, Bind::instance},
      {attr::writable, osm_writable, Bind::accessor},
  };
  return setup_class(request, {"YOL", "OS_MANAGER", "YOL.YOL", kModules, kAttributes, sizeof(OsManagerData)}, kMethods);
}
