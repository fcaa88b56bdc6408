// yolgstl and yolgtag: restores by name through the template-path manager the
// server made, and the server's `template_path` (548) that changes the path.
#include "yol/output/server/server_templates.h"

#include <string_view>

#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/core/shared_templates.h"
#include "yol/include/control_blocks.h"
#include "yol/output/server/server_internal.h"

namespace {
Object* path_manager(Object* server) {
  if (!is_session_server(server)) return nullptr;
  SessionControlBlock* b = server_data(server)->base.session;
  return b ? b->path_manager : nullptr;
}

AttributeItem name_item(StringHandle handle, const char* name, int32_t length) {
  if (handle) {
    AttributeItem it = item_of(0, ty::handle);
    it.v.ptr = handle;
    return it;
  }
  return item_text(0, std::string_view(name ? name : "", name && length > 0 ? static_cast<size_t>(length) : 0));
}

Object* restore_by_name(Object* manager, Object* string_manager, const AttributeItem& name) {
  AttributeItem out = item_obj_out(0);
  Status s = send(manager, sel::restore, name, item_obj(0, string_manager), item_obj(0, nullptr), out);
  return failed(s) ? nullptr : out.v.obj;
}

bool is_style(const Object* object) {
  for (const ClassRecord* c = object->cls; c; c = c->parent)
    if (c->layout && c->layout->name == "TEMPLATE.STYLE") return true;
  return false;
}

// A style named by its text is restored once into a string manager of its
// own and shared by every caller that names it while the template stores stay
// as they are (yol/core/shared_templates.h). Anything else restored this way
// is the caller's own, its texts in the caller's string manager.
Object* restore_shared(Object* manager, Object* string_manager, std::string_view name) {
  if (Object* shared = shared_template_take(manager, name)) return shared;
  const AttributeItem named = item_text(0, name);
  Object* strings = nullptr;
  // The texts live as long as the template, whose pool is the path manager's task's.
  AttributeItem task = item_ptr(attr::task_context, manager->pool ? manager->pool->owner : host_current_context());
  if (failed(host_new_inst("yol", "string_manager", &strings, &task)) || !strings)
    return restore_by_name(manager, string_manager, named);
  Object* restored = restore_by_name(manager, strings, named);
  if (restored && is_style(restored) && shared_template_keep(manager, name, restored, strings)) return restored;
  host_delete(restored);
  host_delete(strings);
  return restored ? restore_by_name(manager, string_manager, named) : nullptr;
}
}  // namespace

Object* yolgstl(Object* object, Object* string_manager, StringHandle handle, const char* name, int32_t length) {
  if (!object) return nullptr;
  if (is_session_server(object)) {
    Object* manager = path_manager(object);
    if (!string_manager || !manager) return nullptr;
    if (!handle && name && length > 0)
      return restore_shared(manager, string_manager, std::string_view(name, static_cast<size_t>(length)));
    return restore_by_name(manager, string_manager, name_item(handle, name, length));
  }
  AttributeItem out = item_obj_out(0);
  Status s = send(object, sel::export_obj, name_item(handle, name, length), out);
  return failed(s) ? nullptr : out.v.obj;
}

Object* yolgtag(Object* server, Object* caller, Object* string_manager, const char* name, int32_t length) {
  if (!server || !string_manager) return nullptr;
  Object* manager = path_manager(server);
  if (!manager) return nullptr;
  AttributeItem out = item_obj_out(0);
  const size_t n = name && length > 0 ? static_cast<size_t>(static_cast<uint16_t>(length)) : 0;
  Status s = send(manager, sel::restore, item_text(0, std::string_view(name ? name : "", n)),
                  item_obj(0, string_manager), item_obj(0, nullptr), out,
                  item_ptr(attr::pool, caller ? caller->pool : nullptr));
  return failed(s) ? nullptr : out.v.obj;
}

YOL_METHOD(server_template_path) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Object* manager = path_manager(self);
  if (!manager) return st::bad_item;
  if (count <= 0) return send(manager, sel::clear);
  Items in(count, items);
  if (in.flag(attr::show_list)) return send(manager, sel::show);
  return send(manager, sel::add, std::span<AttributeItem>(items, static_cast<size_t>(count)));
}
