// MARKUP.BY_VIEW: the by-group view of a markup destination. It writes
// nothing of its own; the adapter turns its by-line and variables into
// tagset events.
#include "destinations/markup/classes.h"
#include "host/classes/methods.h"

Status mupbyv(ClassRequest* request) {
  static const char* const kModules[] = {"QUVXML  "};
  ClassRecord* parent = nullptr;
  if (Status s = host_find_class("gendoc", "BY_VIEW", &parent); failed(s)) return s;
  return setup_class(request, {"MARKUP", "BY_VIEW", "GENDOC.BY_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     std::span<const Method>{});
}
