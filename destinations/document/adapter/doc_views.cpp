// The document destination's views that add nothing yet to the root views:
// they exist so that an output's view name finds a class in the destination's
// own package. The output and its directories are stored by the adapter.
#include <string>

#include "destinations/document/quvdoc.h"
#include "host/methods.h"

namespace {
Status plain_view(ClassRequest* request, const char* name) {
  static const char* const kModules[] = {"QUVDOC  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", name, &parent);
  if (failed(s)) return s;
  const std::string parent_name = std::string("YOL.") + name;
  return setup_class(request, {"DOCUMENT", name, parent_name.c_str(), kModules, {}, parent->layout->instance_size, 3},
                     std::span<const Method>{});
}
}  // namespace

Status doctrev(ClassRequest* request) { return plain_view(request, "TREE_VIEW"); }
