// The classes of package PRINTER that add nothing to their parents yet: they
// exist so that a document, an adapter or an output's view finds a class by
// name in the printer's own package. They name no module (they bind nothing).
#include <string>

#include "destinations/printer/classes.h"
#include "host/classes/methods.h"

// Registers the printer's classes under parents looked up by package and name. A thin class takes
// over its parent's instance size and passes no methods, while a level class reserves room behind
// the parent's data and reports where that room begins. The small functions further down each
// supply the names and flags for one class. A parent that cannot be found ends the registration
// with the lookup's status, before anything is set up.
Status printer_thin_class(ClassRequest* request, const char* name, const char* parent_package,
                          const char* parent_name, int64_t flags) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class(parent_package, parent_name, &parent);
  if (failed(s)) return s;
  std::string parent_full = std::string(parent_package) + "." + parent_name;
  // Callers give the package in lower case, so "gendoc" and "FONT" become "GENDOC.FONT". The cast
  // to unsigned char is needed because toupper is undefined for negative values other than EOF.
  for (char& c : parent_full) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return setup_class(request, {"PRINTER", name, parent_full.c_str(), {}, {}, parent->layout->instance_size, flags},
                     std::span<const Method>{});
}

// The level's data starts at the parent's size rounded up to a multiple of 8: a parent of 100
// bytes gives offset 104, and a level of 24 bytes makes an instance of 128. The offset is written
// before setup_class runs and stays untouched if the parent is not found.
Status printer_level_class(ClassRequest* request, const char* name, const char* parent_name, size_t level_size,
                           std::span<const Method> methods, std::span<const AttributeDeclaration> attributes,
                           int32_t* offset) {
  static const char* const kModules[] = {"QUVPSO  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("gendoc", parent_name, &parent);
  if (failed(s)) return s;
  *offset = (parent->layout->instance_size + 7) & ~7;
  // The prefix is fixed and must name the same package as the lookup above.
  const std::string parent_full = std::string("GENDOC.") + parent_name;
  return setup_class(request,
                     {"PRINTER", name, parent_full.c_str(), kModules, attributes,
                      static_cast<int32_t>(*offset + static_cast<int32_t>(level_size)), 0x801},
                     methods);
}

namespace {
// Shared by the view classes below; the font class leaves the argument out and takes the default.
constexpr int64_t kViewFlags = 3;
}  // namespace

Status psofont(ClassRequest* request) { return printer_thin_class(request, "FONT", "gendoc", "FONT"); }

Status psotblv(ClassRequest* request) {
  return printer_thin_class(request, "TABLE_VIEW", "gendoc", "TABLE_VIEW", kViewFlags);
}
Status psotrev(ClassRequest* request) { return printer_thin_class(request, "TREE_VIEW", "gendoc", "TREE_VIEW", kViewFlags); }
Status psobchv(ClassRequest* request) {
  return printer_thin_class(request, "BATCH_VIEW", "gendoc", "BATCH_VIEW", kViewFlags);
}
Status psobyv(ClassRequest* request) { return printer_thin_class(request, "BY_VIEW", "gendoc", "BY_VIEW", kViewFlags); }
Status psonulv(ClassRequest* request) { return printer_thin_class(request, "NULL_VIEW", "gendoc", "NULL_VIEW", kViewFlags); }
Status psorptv(ClassRequest* request) {
  return printer_thin_class(request, "REPORT_VIEW", "gendoc", "REPORT_VIEW", kViewFlags);
}
Status psobitv(ClassRequest* request) {
  return printer_thin_class(request, "BITABLE_VIEW", "gendoc", "BITABLE_VIEW", kViewFlags);
}
Status psobiev(ClassRequest* request) {
  return printer_thin_class(request, "BIELEM_VIEW", "gendoc", "BIELEM_VIEW", kViewFlags);
}
Status psorepv(ClassRequest* request) { return printer_thin_class(request, "REP_VIEW", "gendoc", "REP_VIEW", kViewFlags); }
Status psofrev(ClassRequest* request) { return printer_thin_class(request, "FREQ_VIEW", "gendoc", "FREQ_VIEW", kViewFlags); }
// The markup destination's print view is the parent; until that module
// answers it, the root's quiet print view is.
Status psoprtv(ClassRequest* request) {
  // Serves only as a test, since printer_thin_class looks the parent up again. Any failed lookup
  // leads to the fallback, whatever its cause.
  ClassRecord* markup = nullptr;
  if (!failed(host_find_class("markup", "PRINT_VIEW", &markup)))
    return printer_thin_class(request, "PRINT_VIEW", "markup", "PRINT_VIEW", kViewFlags);
  return printer_thin_class(request, "PRINT_VIEW", "yol", "PRINT_VIEW", kViewFlags);
}
