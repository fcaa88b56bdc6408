// The host's own in-process module: the classes of packages "base" and
// "collection", and the default routes of the class catalog.
#include <initializer_list>
#include <string_view>
#include <utility>

#include "host/classes/class_installers.h"
#include "host/collections/collection_list.h"
#include "host/collections/collection_set.h"
#include "host/collections/collection_tree.h"
#include "host/classes/host_classes.h"
#include "host/core/log.h"

namespace {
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
    {"collection", "stack", collection_stack_setup},
    {"collection", "set", collection_set_setup},
    {"collection", "iterator", collection_iterator_setup},
};

Status host_lookup(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = *request;
  for (const HostClass& c : kHostClasses)
    if (class_request_is(r, c.package, c.name)) return c.setup(r);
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
  host_catalog_route("test", "yoltest", "quvyolte");
  host_catalog_route("test", "crosstab", "quvyolte");
  host_catalog_route("test", "report", "quvyolte");
  host_catalog_route("datastep", "", "quvdsi");  // the data-step classes
  // The XML classes of the data-step module, and their bases in package YOL.
  host_catalog_route("yol", "xmlobject", "quvdsi");
  host_catalog_route("yol", "bxmlobj", "quvdsi");
  host_catalog_route("xmlobject", "", "quvdsi");
  host_catalog_route("xmlprsr", "", "quvdsi");
  host_catalog_route("gendoc", "", "quvmrk");
  host_catalog_route("gendoc", "table_view", "quvmrk");  // the generic table view, not the root one
  host_catalog_route("genio", "", "quvmrk");
  host_catalog_route("html", "", "quvhtm");
  host_catalog_route("rtf", "", "quvrtf");  // the RTF views route here as they land
  host_catalog_route("markup", "", "quvxml");
  host_catalog_route("latex", "", "quvxml");
  host_catalog_route("pmml", "", "quvxml");  // the model destination is markup under its own name
  host_catalog_route("measured", "", "quvmeas");
  host_catalog_route("template", "event", "quvxml");    // the run time; the compiler binds the writing side
  host_catalog_route("template", "tagset", "quvyolm");  // the compiler module holds the whole class
  host_catalog_route("printer", "", "quvpso");
  host_catalog_route("html", "table_view", "quvhtm");  // the HTML table view, not the root one
  host_catalog_route("html", "grseg_view", "quvhtm");  // the HTML graphics-segment view, not the root one
  // The generic and HTML tree, by-group and batch views, not the root ones.
  for (const char* view : {"tree_view", "by_view", "batch_view"}) {
    host_catalog_route("gendoc", view, "quvmrk");
    host_catalog_route("html", view, "quvhtm");
  }
  // The printer, markup and RTF families' own views over the generic (or
  // root) ones: tables, trees, by-groups, listings and graphs.
  for (const auto& [package, module] : {std::pair{"printer", "quvpso"}, std::pair{"markup", "quvxml"},
                                     std::pair{"pmml", "quvxml"}, std::pair{"rtf", "quvrtf"},
                                     std::pair{"measured", "quvmeas"}})
    for (const char* view : {"table_view", "tree_view", "by_view", "batch_view", "grseg_view"})
      host_catalog_route(package, view, module);
  for (const char* stream : {"stream", "stream_memory", "stream_flatfile", "stream_objectserver", "stream_catalog",
                             "stream_itemstore"})
    host_catalog_route("yol", stream, "quvmrk");
  host_catalog_route("bi", "", "quvyolbi");
  host_catalog_route("document", "", "quvdoc");
  host_catalog_route("ds", "", "quvdat");
  // The data-set views, not the root ones.
  for (const char* view : {"table_view", "tree_view", "by_view", "batch_view", "grseg_view"})
    host_catalog_route("ds", view, "quvdat");
  // The document destination's views store what the root views would render.
  for (const char* view : {"table_view", "tree_view", "by_view", "batch_view", "grseg_view", "report_view",
                           "rep_view", "print_view"})
    host_catalog_route("document", view, "quvdoc");
  for (const char* cls : {"document", "doc_iterator", "doc_manager", "table_helper"})
    host_catalog_route("yol", cls, "quvdoc");  // the document store's classes of package "yol"
  host_catalog_route("bi", "view", "quvyolbi");  // ahead of every package's root view
  // The statistical graphics module: its graph template classes, every
  // family's graph view and the image renderer.
  for (const char* cls : {"statgraph", "stglayout", "stgcondblock", "stgcomponent", "stggraph2d", "stgaxis",
                          "stglegend", "stgentry", "stgbandplot", "stgbarchart", "stgbvhistogram", "stgboxplot",
                          "stgcontourplot", "stgellipseplot", "stghistogram", "stglineplot", "stgneedleplot",
                          "stgfringeplot", "stgscatterplot", "stgscattermatrix", "stgseriesplot", "stgstepplot",
                          "stgsurfaceplot", "stgvectorplot"})
    host_catalog_route("template", cls, "quvstgr");
  for (const char* package : {"gendoc", "markup", "html", "rtf", "printer", "monospace", "measured"})
    host_catalog_route(package, "statgraphview", "quvstgr");
  host_catalog_route("gendoc", "stggraphview", "quvstgr");  // the generic view's registered name
  host_catalog_route("*", "statgraphimage", "quvstgr");
}

namespace {
// The host's classes and routes go into the catalog whenever it is filled.
const ClassInstallerAtLoad kInstaller{host_install_default_classes};
}  // namespace
