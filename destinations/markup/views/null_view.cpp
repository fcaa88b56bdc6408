// MARKUP.NULL_VIEW: the null view of the markup destination, which adds
// nothing to the generic one (it hands the document and the adapter to the
// output's data object).
#include "destinations/markup/classes.h"
#include "host/classes/methods.h"

Status mupnulv(ClassRequest* request) {
  static const char* const kModules[] = {"QUVXML  "};
  ClassRecord* parent = nullptr;
  if (Status s = host_find_class("gendoc", "null_view", &parent); failed(s)) return s;
  return setup_class(request,
                     {"MARKUP", "NULL_VIEW", "GENDOC.NULL_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     std::span<const Method>{});
}
