/*
 * Makes a Callable for each binding and passes it to xobasse; the request's bound mark and image
 * are filled only when unset.
 */
#include "host/tasks.h"
#include "yol/yol_object.h"

void bind_methods(ClassRequest* request, std::initializer_list<MethodBinding> methods) {
  ClassRecord* cls = wobggcb();
  if (request->bound == 0) request->bound = 1;
  if (!request->image) request->image = host_current_context();
  for (const auto& m : methods) {
    Callable* c = nullptr;
    virv2g(m.fn, &c, m.selector, request->image);
    xobasse(request, m.selector, c, m.kind, cls);
  }
}
