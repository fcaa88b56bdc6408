/*
 * Turns a class spec into the flat description that xobmkcl takes, then binds routines to the
 * class. The order matters: bind_methods names no class but asks wobggcb for the one under
 * construction, so describing has to come first, and a failure there ends the set-up before
 * anything is bound.
 */
#include "host/class_setup.h"

#include <cstring>

#include "host/tasks.h"

Status describe_class(ClassRequest* request, const LegacyClassSpec& spec) {
  if (request->result) return 0;
  // Zeroed first, so a field not set below is zero. Lists go in as pointer and count, still
  // pointing at the spec's own arrays.
  ClassDescription d{};
  d.request = request;
  d.class_methods = spec.class_methods.data();
  d.class_method_count = static_cast<int32_t>(spec.class_methods.size());
  d.instance_methods = spec.instance_methods.data();
  d.instance_method_count = static_cast<int32_t>(spec.instance_methods.size());
  d.attributes = spec.attributes.data();
  d.attribute_count = static_cast<int32_t>(spec.attributes.size());
  d.modules = spec.modules.data();
  d.module_count = static_cast<int32_t>(spec.modules.size());
  d.parent = spec.parent;
  d.package = spec.package;
  // Package and name must not be null, since both are measured here; only the parent may be.
  d.package_length = static_cast<int32_t>(std::strlen(spec.package));
  d.class_name = spec.name;
  d.class_length = static_cast<int32_t>(std::strlen(spec.name));
  d.shared_size = spec.shared_size;
  d.instance_size = spec.instance_size;
  d.flags = spec.flags;
  d.version = 701;
  d.hash_size = 64;
  return xobmkcl(request, &d);
}

void bind_methods(ClassRequest* request, std::initializer_list<MethodBinding> methods) {
  ClassRecord* cls = wobggcb();
  if (request->bound == 0) request->bound = 1;
  // An image already set on the request is kept.
  if (!request->image) request->image = host_current_context();
  for (const auto& m : methods) {
    Callable* c = nullptr;
    virv2g(m.fn, &c, m.selector, request->image);
    xobasse(request, m.selector, c, m.kind, cls);
  }
}

Status setup_class(ClassRequest* request, const LegacyClassSpec& spec, std::initializer_list<MethodBinding> methods) {
  Status s = describe_class(request, spec);
  if (failed(s)) return s;
  bind_methods(request, methods);
  return 0;
}
