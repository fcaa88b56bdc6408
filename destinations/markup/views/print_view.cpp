// MARKUP.PRINT_VIEW: the print view of the markup destination, which adds
// nothing to the generic one; the printer destination's print view derives
// from it.
#include "destinations/markup/classes.h"
#include "host/classes/methods.h"

Status mupprtv(ClassRequest* request) {
  static const char* const kModules[] = {"QUVXML  "};
  ClassRecord* parent = nullptr;
  if (Status s = host_find_class("gendoc", "print_view", &parent); failed(s)) return s;
  return setup_class(request,
                     {"MARKUP", "PRINT_VIEW", "GENDOC.PRINT_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     std::span<const Method>{});
}
