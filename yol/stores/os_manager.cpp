// YOL.OS_MANAGER: the class set-up, `new`, `delete` and the check-value method.
// The path editing methods live in os_manager_path.cpp, the queries in
// os_manager_show.cpp, lookup in template_lookup.cpp and writing in
// template_stores.cpp.
#include "yol/stores/os_manager.h"

#include <new>

#include "host/log.h"
#include "host/pools.h"
#include "host/selectors.h"
#include "yol/include/control_blocks.h"
#include "yol/core/setups.h"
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
  YOL_TRACE_EXIT(obj, context, sel::new_);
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
  YOL_TRACE_ENTER(self, context, sel::delete_);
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
  YOL_TRACE_EXIT(self, context, sel::delete_);
  Status p = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return failed(last) ? last : p;
}

// 2022: the check value of a template name (item 0, text) into item 1 (int).
Status osm_check_value(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  OsmTrace traced(self, context, selector);
  if (count < 2 || items[0].type != ty::text) return st::bad_item;
  auto* d = data_of<OsManagerData>(self, context);
  const uint32_t* table = d->yol.session ? d->yol.session->crc_table : nullptr;
  items[1] = item_i32(items[1].id, static_cast<int32_t>(template_check_value(table, items[0].text_view())));
  return 0;
}

const MethodDeclaration kClassMethods[] = {{sel::new_, 0, 0}};
const MethodDeclaration kMethods[] = {
    {sel::add, 0, 0},          {sel::remove, 0, 0},       {sel::clear, 0, 0},
    {sel::query, 0, 0},        {sel::save, 0, 0},         {sel::previous, 0, 0},
    {sel::show, 0, 0},         {sel::reverse, 0, 0},      {sel::remove_dups, 0, 0},
    {sel::check_value, 0, 0},  {sel::ptype, 0, 0},        {sel::restore, 0, 0},
    {sel::persist, 0, 0},      {sel::persist_link, 0, 0}, {sel::delete_, 0, 0},
    {sel::delete_tmpl, 0, 0},  {sel::list, 0, 0},         {sel::list_all, 0, 0},
    {sel::new_template, 0, 0}, {sel::copypath, 0, 0},     {sel::set_macro_var, 0, 0},
};
const AttributeDeclaration kAttributes[] = {{attr::writable, -1, attraccess::read_only, ty::flag, 0, 0, 0}};
// The check value (2022) is computed here rather than in a second module.
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolosm(ClassRequest* request) {
  return setup_class(
      request, {"YOL", "OS_MANAGER", "YOL.YOL", kModules, kClassMethods, kMethods, kAttributes, sizeof(OsManagerData)},
      {{sel::new_, osm_new, 0},
       {sel::add, osm_add, 1},
       {sel::remove, osm_remove, 1},
       {sel::clear, osm_clear, 1},
       {sel::query, osm_query, 1},
       {sel::save, osm_save, 1},
       {sel::previous, osm_previous, 1},
       {sel::show, osm_show, 1},
       {sel::reverse, osm_reverse, 1},
       {sel::remove_dups, osm_remove_dups, 1},
       {sel::check_value, osm_check_value, 1},
       {sel::ptype, osm_ptype, 1},
       {sel::restore, osm_restore, 1},
       {sel::persist, osm_persist, 1},
       {sel::persist_link, osm_persist, 1},
       {sel::delete_, osm_delete, 1},
       {sel::delete_tmpl, osm_delete_tmpl, 1},
       {sel::list, osm_list, 1},
       {sel::list_all, osm_list_all, 1},
       {sel::new_template, osm_new_template, 1},
       {sel::copypath, osm_copypath, 1},
       {sel::set_macro_var, osm_set_macro_var, 1},
       {attr::writable, osm_writable, 3}});
}
