// The double's module entry (a class roster, as every module's), its routes,
// and the record of what it received.
#include <cctype>
#include <iterator>
#include <string>

#include "double_family.h"
#include "dsup/class_roster.h"
#include "host/classes/class_installers.h"

namespace double_family {
namespace {
constexpr ClassEntry kClasses[] = {
    {"pmml", "oda", dbloda},         {"pmml", "document", dbldoc},    {"pmml", "table", dbltbl},
    {"pmml", "trow", dbltrow},       {"pmml", "tcell", dbltcell},     {"pmml", "font", dblfont},
    {"pmml", "color", dblclr},       {"pmml", "environment", dblenv}, {"pmml", "env_mgr", dblenvm},
    {"pmml", "table_view", dbltbvl}, {"pmml", "tree_view", dbltrel},  {"pmml", "by_view", dblbyv},
    {"pmml", "batch_view", dblbchvl}, {"pmml", "StatGraphView", dblstgv},
};
constexpr const char* kViews[] = {"table_view", "tree_view", "by_view", "batch_view", "StatGraphView"};

bool g_routed = false;

// Run whenever the class catalog is filled: the module is registered again
// (a reset forgets in-process modules) and the package routed to it.
void install() {
  if (!g_routed) return;
  host_register_module("quvdbl", quvdbl);
  host_catalog_route("pmml", "", "quvdbl");
  for (const char* view : kViews) host_catalog_route("pmml", view, "quvdbl");
}

bool installer_added = false;
}  // namespace

Received& received() {
  static Received r;
  return r;
}

void record(std::vector<std::string>& into, int32_t selector) { into.emplace_back(wobsels(selector)); }

Status quvdbl(int32_t flag, ClassRequest** request) { return dsup_class_lookup(kClasses, flag, request, "QUVDBL  "); }

DoubleRoutes::DoubleRoutes() {
  g_routed = true;
  if (!installer_added) {
    installer_added = true;
    host_add_class_installer(install);  // runs at once when the catalog is filled already
  } else {
    install();
  }
}

DoubleRoutes::~DoubleRoutes() {
  g_routed = false;
  host_classes_reset();  // the routes go with the catalog; the next fill leaves PMML unrouted
}

Status relay_then_end_line(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Object* document, int32_t* counted) {
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  if (!document) return st::bad_item;
  ++*counted;
  return send(document, sel::put_string, item_text(0, ""), item_i32(attr::end_line, 1));
}

Status over_parent(ClassRequest* request, const char* parent_package, const char* name,
                   std::span<const Method> methods, int64_t flags) {
  static const char* const kModules[] = {"QUVDBL  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class(parent_package, name, &parent);
  if (failed(s)) return s;
  std::string parent_name = std::string(parent_package) + "." + name;
  for (char& c : parent_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return setup_class(request, {"PMML", name, parent_name.c_str(), kModules, {}, parent->layout->instance_size, flags},
                     methods);
}

}  // namespace double_family
