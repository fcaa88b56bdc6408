// YOL.DOC_MANAGER, first part: the session's cache of open documents by name,
// so that every holder of a name shares one YOL.DOCUMENT.
#include <cstddef>
#include <map>
#include <new>
#include <string>

#include "destinations/document/document/document_internal.h"
#include "destinations/document/quvdoc.h"
#include "host/methods.h"

namespace {
struct ManagerData {
  YolData yol;  // the root class's words come first
  std::map<std::string, Object*>* cache;  // document name (as the document spells it) -> document
  Object* string_manager;
};

ManagerData* manager_data(Object* self, ClassRecord* context) { return data_of<ManagerData>(self, context); }

Status man_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items) return st::bad_item;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  ManagerData* d = manager_data(made, context);
  d->string_manager = Items(count - 1, items + 1).obj(attr::string_manager);
  d->cache = new (std::nothrow) std::map<std::string, Object*>;
  if (d->cache) return 0;
  call_fixed(made, context->parent, sel::delete_, 0, nullptr);
  answer_obj(items[0], nullptr);
  return docst::no_memory;
}

// The documents still cached lose their manager: they are not deleted here,
// their holders release them.
Status man_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  delete d->cache;
  d->cache = nullptr;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// get_document 2412: {138 name, 144 out}: the cached document, or null.
Status man_get_document(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ManagerData* d = manager_data(self, context);
  Items in(count, items);
  AttributeItem* out = in.find(attr::result_object);
  if (!out || !in.has(attr::name)) return st::bad_item;
  Object* found = nullptr;
  if (d->cache) {
    auto it = d->cache->find(std::string(in.text(attr::name)));
    if (it != d->cache->end()) found = it->second;
  }
  answer_obj(*out, found);
  return 0;
}

// add_cache 2486: {138 name, 144 document}.
Status man_add_cache(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ManagerData* d = manager_data(self, context);
  Items in(count, items);
  Object* document = in.obj(attr::result_object);
  if (!document || !in.has(attr::name) || !d->cache) return st::bad_item;
  (*d->cache)[std::string(in.text(attr::name))] = document;
  return 0;
}

// remove_cache 2487: {138 name[, 144 document]}: only that document, when given.
Status man_remove_cache(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ManagerData* d = manager_data(self, context);
  Items in(count, items);
  if (!in.has(attr::name) || !d->cache) return st::bad_item;
  auto it = d->cache->find(std::string(in.text(attr::name)));
  Object* document = in.obj(attr::result_object);
  if (it != d->cache->end() && (!document || it->second == document)) d->cache->erase(it);
  return 0;
}

const AttributeDeclaration kAttributes[] = {
    {attr::string_manager, offsetof(ManagerData, string_manager), attraccess::read_only, ty::object, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::new_, man_new, Bind::class_method},
    {sel::delete_, man_delete, Bind::instance},
    {sel::get_document, man_get_document, Bind::instance},
    {sel::add_cache, man_add_cache, Bind::instance},
    {sel::remove_cache, man_remove_cache, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docman(ClassRequest* request) {
  return setup_class(request, {"YOL", "DOC_MANAGER", "YOL.YOL", kModules, kAttributes, sizeof(ManagerData)},
                     kMethods);
}
