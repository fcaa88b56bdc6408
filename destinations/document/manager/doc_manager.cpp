// YOL.DOC_MANAGER: the session's cache of open documents by name, so that
// every holder of a name shares one YOL.DOCUMENT, and the owner of the
// session's document path objects. It counts its users (cached documents and
// path objects still held) and goes when the last of them does.
#include <cstddef>
#include <map>
#include <new>
#include <string>

#include "destinations/document/document/document_internal.h"
#include "destinations/document/manager/manager_internal.h"
#include "destinations/document/quvdoc.h"
#include "host/classes/methods.h"
#include "host/core/task_hold.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr int64_t kPoolExtent = 1024;

// A class method: `self` is the class's object, not an instance with a
// trace switch (read as one while any tracing was on, it was read past its end).
Status man_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  ManagerData* d = manager_data(made, context);
  Items in(count - 1, items + 1);
  d->string_manager = in.obj(attr::string_manager);
  d->context = static_cast<TaskContext*>(in.ptr(attr::task_context));
  d->cache = new (std::nothrow) std::map<std::string, Object*>;
  d->pool = wmrpc(0, kPoolExtent, 0, d->context);
  if (d->cache && d->pool && !d->string_manager) {  // its own, in its pool
    AttributeItem placement = item_ptr(attr::pool, d->pool);
    if (!failed(host_new_inst("yol", "string_manager", &d->string_manager, &placement))) d->own_strings = true;
  }
  if (d->cache && d->pool && d->string_manager) return 0;
  delete d->cache;
  d->cache = nullptr;
  if (d->own_strings) host_delete(d->string_manager);
  d->string_manager = nullptr;
  if (d->pool) xmpoold(d->pool);
  d->pool = nullptr;
  call_fixed(made, context->parent, sel::delete_, 0, nullptr);
  answer_obj(items[0], nullptr);
  return docst::no_memory;
}

// Documents still cached lose their manager: they are not deleted here (their
// holders release them), but they no longer reach a manager that is gone.
void forget_documents(ManagerData* d) {
  if (!d->cache) return;
  ClassRecord* document_class = nullptr;
  if (failed(host_find_class("yol", "document", &document_class)) || !document_class) return;
  for (auto& [name, document] : *d->cache) {
    DocumentData* doc = document_data(document, document_class);
    if (doc->manager) doc->manager = nullptr;
  }
}

// The session forgets a manager that goes.
void unlink_session(Object* self, ManagerData* d) {
  SessionControlBlock* b = d->yol.session;
  if (b && b->doc_manager.object == self) obj_ref_unlink(&b->doc_manager);
}

Status man_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  man_end_replay_state(self, d);
  forget_documents(d);
  unlink_session(self, d);
  delete d->cache;
  d->cache = nullptr;
  if (d->own_strings) {
    AttributeItem whole = item_flag(attr::delete_string_manager, 1);
    host_delete(d->string_manager, 1, &whole);
  }
  d->string_manager = nullptr;
  d->own_strings = false;
  if (d->pool) xmpoold(d->pool);  // every path node goes with it
  d->pool = nullptr;
  d->free_list = nullptr;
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

// remove_cache 2487: {138 name[, 144 document]}: only that document, when
// given. The manager goes with its last use.
Status man_remove_cache(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ManagerData* d = manager_data(self, context);
  Items in(count, items);
  if (!in.has(attr::name) || !d->cache) return st::bad_item;
  auto it = d->cache->find(std::string(in.text(attr::name)));
  Object* document = in.obj(attr::result_object);
  if (it == d->cache->end() || (document && it->second != document)) return 0;
  d->cache->erase(it);
  return release_if_unused(self, context);
}

const AttributeDeclaration kAttributes[] = {
    {attr::string_manager, offsetof(ManagerData, string_manager), attraccess::read_only, ty::object, 0, 0, 0},
};

// Each method holds the caller's task while it runs (see host/core/task_hold.h).
constexpr Method kMethods[] = {
    {sel::new_, held<man_new>, Bind::class_method},
    {sel::delete_, held<man_delete>, Bind::instance},
    {sel::get_document, held<man_get_document>, Bind::instance},
    {sel::add_cache, held<man_add_cache>, Bind::instance},
    {sel::remove_cache, held<man_remove_cache>, Bind::instance},
    {sel::add_path, held<man_add_path>, Bind::instance},
    {sel::remove_path, held<man_remove_path>, Bind::instance},
    {sel::parse_path, held<man_parse_path>, Bind::instance},
    {sel::free_path, held<man_free_path>, Bind::instance},
    {sel::dup_path, held<man_dup_path>, Bind::instance},
    {sel::init, held<man_init>, Bind::instance},
    {sel::term, held<man_term>, Bind::instance},
    {sel::group, held<man_group>, Bind::instance},
    {sel::group_nested, held<man_group>, Bind::instance},
    {sel::end_group, held<man_end_group>, Bind::instance},
    {sel::title, held<man_title>, Bind::instance},
    {sel::page, held<man_page>, Bind::instance},
    {sel::bygroup, held<man_bygroup>, Bind::instance},
    {sel::dest, held<man_dest>, Bind::instance},
    {sel::add_output, held<man_add_output>, Bind::instance},
    {sel::end_output, held<man_end_output>, Bind::instance},
    {sel::replay, held<man_replay>, Bind::instance},
    {sel::query_list, held<man_query_list>, Bind::instance},
    {sel::proxy, held<man_proxy>, Bind::instance},
    {sel::submit, held<man_submit>, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status release_if_unused(Object* self, ClassRecord* context) {
  if (!manager_unused(manager_data(self, context))) return 0;
  return host_delete(self);
}

Status docman(ClassRequest* request) {
  return setup_class(request, {"YOL", "DOC_MANAGER", "YOL.YOL", kModules, kAttributes, sizeof(ManagerData)},
                     kMethods);
}
