// The classes of package MARKUP that add nothing to their text-output
// parents. A document makes its fonts, colours and environment manager by
// class name in its own package, so each must exist.
#include <string>

#include "destinations/markup/classes.h"
#include "host/methods.h"

namespace {
Status over_genio(ClassRequest* request, const char* name) {
  static const char* const kModules[] = {"QUVXML  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", name, &parent);
  if (failed(s)) return s;
  const std::string parent_name = std::string("GENIO.") + name;
  return setup_class(request, {"MARKUP", name, parent_name.c_str(), kModules, {}, parent->layout->instance_size},
                     std::span<const Method>{});
}
}  // namespace

Status mupfont(ClassRequest* request) { return over_genio(request, "FONT"); }
Status mupclr(ClassRequest* request) { return over_genio(request, "COLOR"); }
Status mupenvm(ClassRequest* request) { return over_genio(request, "ENV_MGR"); }
