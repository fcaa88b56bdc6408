// TEMPLATE.TEMPLATE: the base class of every template element. This file holds
// its set-up, `new` and `delete`, and the small routines the class levels and
// the stream's writer and reader share; the attributes, attached objects, flags
// and the stream reader live in the sibling template_*.cpp files.
#include <cstddef>
#include <vector>

#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"
#include "hostcm/tagged_stream.h"
#include "yol/core/setups.h"
#include "yol/stores/template_lookup.h"
#include "yol/templates/template_interface.h"
#include "yol/templates/template_internal.h"

namespace {
Status new_in_own_pool(Object* self, ClassRecord* context, int32_t count, AttributeItem* items) {
  Pool* pool = wmrpc(1024, 1024, 0, host_current_context());
  if (!pool) return st::out_of_memory;
  std::vector<AttributeItem> placed(items, items + count);
  placed.push_back(item_ptr(attr::pool, pool));
  Status s = call_fixed(self, context->parent, sel::new_, count + 1, placed.data());
  items[0] = placed[0];
  if (failed(s) || !items[0].v.obj) {
    items[0].v.obj = nullptr;
    xmpoold(pool);
  }
  return s;
}

Status template_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  Object* manager = nullptr;
  bool pooled = false;
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::string_manager)
      manager = items[i].v.obj;
    else if (items[i].id == attr::pool && items[i].v.ptr)
      pooled = true;
    else if (items[i].id == attr::task_context)
      items[i].id = 0;
  }
  items[0] = item_obj_out(attr::positional);
  Status s = pooled ? call_fixed(self, context->parent, sel::new_, count, items)
                    : new_in_own_pool(self, context, count, items);
  Object* element = items[0].v.obj;
  if (failed(s) || !element) return failed(s) ? s : st::out_of_memory;
  TemplateData* d = template_data(element);
  d->string_manager = manager;
  d->own_pool = pooled ? 0 : 1;
  put_flag_bit(d->flags, tflag::printit, true);
  put_flag_bit(d->flags, tflag::contents, true);
  TraceGuard trace(element, context, sel::new_);
  trace.exit();
  return s;
}

// Attached objects: each reference cell leaves its object's chain; objects the
// element made while reading its stream (its children, in its pool) are deleted.
void release_objects(TemplateData* d) {
  for (ElementEntry* e = d->object_list; e; e = e->next) {
    Object* o = e->inline_area.reference.object;
    obj_ref_unlink(&e->inline_area.reference);
    if (o && e->capacity == kOwnedObject) host_delete(o);
  }
}

void free_entries(Pool* pool, ElementEntry* e, bool attributes) {
  while (e) {
    ElementEntry* next = e->next;
    const auto* inline_bytes = static_cast<const void*>(&e->inline_area);
    if (attributes && e->capacity > 0 && e->item.p.ptr && e->item.p.ptr != inline_bytes) pool_free(pool, e->item.p.ptr);
    pool_free(pool, e);
    e = next;
  }
}

void free_declarations(Pool* pool, Declarations* decl) {
  if (!decl) return;
  for (DeclarationCell* list : decl->lists) {
    while (list) {
      DeclarationCell* next = list->next;
      pool_free(pool, list);
      list = next;
    }
  }
  pool_free(pool, decl);
}

Status template_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  TemplateData* d = template_data(self);
  Pool* pool = template_pool(self);
  release_objects(d);
  yoldelf(&d->first_list, pool);
  yoldelf(&d->second_list, pool);
  if (d->own_pool) {
    trace.exit();
    xobdepd(self);
    xmpoold(pool);
    return 0;
  }
  free_entries(pool, d->attribute_list, true);
  free_entries(pool, d->extra_list, true);
  free_entries(pool, d->object_list, false);
  d->attribute_list = d->extra_list = d->object_list = nullptr;
  template_index_free(pool, &d->attribute_index);
  template_index_free(pool, &d->object_index);
  pool_free(pool, d->spare);
  d->spare = nullptr;
  free_declarations(pool, d->declarations);
  d->declarations = nullptr;
  // A template that a lookup restored without the caller's cache keeps the
  // cache the lookup made (and what else it restored into it, parents and
  // referenced elements): they go with it, and the cache's pool, which holds
  // this template too, once it is gone.
  Object* cache = restore_cache_of(self);
  Pool* cache_pool = cache && restore_cache_keeper(cache) == self ? restore_cache_release(cache, self) : nullptr;
  trace.exit();
  const Status s = call_fixed(self, context->parent, sel::delete_, count, items);
  if (cache_pool) xmpoold(cache_pool);
  return s;
}

// Selectors in the order the class declares them; module index 1 marks the
// compile-side methods that the template compiler (second module) binds.

AttributeDeclaration flag_attribute(int32_t id, int32_t bit) {
  return {id, static_cast<int32_t>(offsetof(TemplateData, flags)), attraccess::read_write, ty::flag, bit, 0, 0};
}
const AttributeDeclaration kAttributes[] = {
    flag_attribute(attr::newpage, tflag::newpage),           flag_attribute(attr::printit, tflag::printit),
    flag_attribute(attr::contents, tflag::contents),         flag_attribute(attr::output_label, tflag::output_label),
    flag_attribute(attr::byline, tflag::byline)};
const char* const kModules[] = {"QUVYOL  ", "QUVYOLM "};
}  // namespace

Status template_read_failure(Status status) { return tagged_read_result(status); }

Status yoltmpl(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, template_new, Bind::class_method},
      {sel::set_obj, template_set_obj, Bind::instance},
      {sel::set_attrs, template_set_attrs, Bind::instance},
      {sel::get_attrs, template_get_attrs, Bind::instance},
      {sel::export_obj, template_export_obj, Bind::instance},
      {sel::export_interface, template_export_interface, Bind::instance},
      {sel::delete_, template_delete, Bind::instance},
      {sel::restore, template_restore, Bind::instance},
      {sel::restore_yourself, template_restore_yourself, Bind::instance},
      {sel::object_list, template_object_list, Bind::instance},
      {sel::set_current_optid, nullptr, Bind::declared, 1},
      {sel::get_current_optid, nullptr, Bind::declared, 1},
      {sel::set_boolean, nullptr, Bind::declared, 1},
      {sel::is_link, nullptr, Bind::declared, 1},
      {sel::parse, nullptr, Bind::declared, 1},
      {sel::persist, nullptr, Bind::declared, 1},
      {sel::persist_yourself, nullptr, Bind::declared, 1},
      {sel::source, nullptr, Bind::declared, 1},
      {sel::semantics, nullptr, Bind::declared, 1},
      {sel::init_var, nullptr, Bind::declared, 1},
  };
  return setup_class(request,
      {"TEMPLATE", "TEMPLATE", "YOL.YOL", kModules, kAttributes, static_cast<int32_t>(sizeof(TemplateData)), 0, template_flag_shared_size()},
      kMethods);
}
