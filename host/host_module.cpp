// The host's own in-process module: the classes of packages "base" and
// "collection", and the default routes of the class catalog.
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "host/collection_list.h"
#include "host/collection_set.h"
#include "host/collection_tree.h"
#include "host/host_classes.h"
#include "host/letter_case.h"
#include "host/report_cell_view.h"
#include "host/report_crossing_gen.h"
#include "host/log.h"
#include "host/quiet_view.h"
#include "host/report_classes.h"

namespace {
bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_char(a[i]) != lower_char(b[i])) return false;
  return true;
}

bool same(std::string_view package, std::string_view cls, const ClassRequest* r) {
  return equal_nocase(package, std::string_view(r->package_name, static_cast<size_t>(r->package_length))) &&
         equal_nocase(cls, std::string_view(r->class_name, static_cast<size_t>(r->class_length)));
}

struct HostClass {
  const char* package;
  const char* name;
  Status (*setup)(ClassRequest*);
};
constexpr HostClass kHostClasses[] = {
    {"base", "object", base_object_setup},
    {"base", "factory", class_factory_setup},
    {"collection", "associativearray", associative_array_setup},
    {"collection", "tree", collection_tree_setup},
    {"collection", "list", collection_list_setup},
    {"collection", "set", collection_set_setup},
    {"collection", "iterator", collection_iterator_setup},
    {"test", "xobtest", xobtest_setup},
    {"template", "report", report_template_setup},
    {"report", "table", report_table_setup},
    {"report", "crossingexpr", crossing_expr_setup},
    {"report", "crossinggen", report_crossing_gen_setup},
    {"report", "cell_view", report_cell_view_setup},
    {"report", "classinfo", class_info_setup},
    {"stat", "summary", summary_setup},
};
// Classes over a parent that a module gives (the root view of quvoda): built
// only where that module can be loaded.
constexpr HostClass kViewClasses[] = {
    {"gendoc", "rep_view", gendoc_rep_view_setup},
    {"gendoc", "freq_view", gendoc_freq_view_setup},
};

Status host_lookup(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = *request;
  for (const HostClass& c : kHostClasses)
    if (same(c.package, c.name, r)) return c.setup(r);
  for (const HostClass& c : kViewClasses)
    if (same(c.package, c.name, r)) return c.setup(r);
  wrmksub({std::string(r->class_name, static_cast<size_t>(r->class_length)), "HOST"});
  return st::class_not_found;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> host_own_classes() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const HostClass& c : kHostClasses) out.emplace_back(c.package, c.name);
  return out;
}

void host_install_default_classes() {
  host_register_module("host", host_lookup);
  host_catalog_route("base", "", "host");
  host_catalog_route("collection", "", "host");
  host_catalog_route("yol", "", "quvyol");
  host_catalog_route("template", "", "quvyol");
  host_catalog_route("format", "", "quvyol");
  host_catalog_route("yol", "statement", "quvyolt");
  host_catalog_route("yol", "oda", "quvoda");
  // Every package's view classes fall back to the root views unless its module claims them.
  for (const char* view : {"view", "table_view", "tree_view", "by_view", "batch_view", "grseg_view"})
    host_catalog_route("*", view, "quvoda");
  host_catalog_route("test", "xobtest", "host");
  // The report classes the host provides (the rest of "template" is the main module's).
  host_catalog_route("template", "report", "host");
  for (const char* report : {"table", "crossingexpr", "crossinggen", "cell_view", "classinfo"})
    host_catalog_route("report", report, "host");
  host_catalog_route("stat", "summary", "host");
  host_catalog_route("test", "yoltest", "quvyolte");
  host_catalog_route("gendoc", "", "quvmrk");
  host_catalog_route("gendoc", "table_view", "quvmrk");  // the generic table view, not the root one
  for (const HostClass& c : kViewClasses) host_catalog_route(c.package, c.name, "host");
  host_catalog_route("genio", "", "quvmrk");
  host_catalog_route("html", "", "quvhtm");
  host_catalog_route("rtf", "", "quvrtf");  // the RTF views route here as they land
  host_catalog_route("html", "table_view", "quvhtm");  // the HTML table view, not the root one
  host_catalog_route("html", "grseg_view", "quvhtm");  // the HTML graphics-segment view, not the root one
  // The generic and HTML tree, by-group and batch views, not the root ones.
  for (const char* view : {"tree_view", "by_view", "batch_view"}) {
    host_catalog_route("gendoc", view, "quvmrk");
    host_catalog_route("html", view, "quvhtm");
  }
  for (const char* stream : {"stream", "stream_memory", "stream_flatfile", "stream_objectserver", "stream_catalog",
                             "stream_itemstore"})
    host_catalog_route("yol", stream, "quvmrk");
  host_catalog_route("bi", "", "quvyolbi");
  host_catalog_route("bi", "view", "quvyolbi");  // ahead of every package's root view
}
