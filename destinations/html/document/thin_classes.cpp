// The thin classes of package HTML: a text-output class under the name of
// package HTML, adding nothing of its own.
#include <string>

#include "destinations/html/classes.h"
#include "host/classes/methods.h"

Status html_thin_class(ClassRequest* request, const char* name) {
  static const char* const kModules[] = {"QUVHTM  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", name, &parent);
  if (failed(s)) return s;
  const std::string parent_name = std::string("GENIO.") + name;
  return setup_class(request, {"HTML", name, parent_name.c_str(), kModules, {}, parent->layout->instance_size},
                     std::span<const Method>{});
}

