// The views of package HTML that add nothing to their generic parents: the
// by-group, batch, null and report-element views, and the two report views
// whose generic parents the host supplies. They exist so that an output's
// view name finds a class in the destination's own package.
#include <string>

#include "destinations/html/classes.h"
#include "host/classes/methods.h"

Status html_plain_view(ClassRequest* request, const char* name) {
  static const char* const kModules[] = {"QUVHTM  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("gendoc", name, &parent);
  if (failed(s)) return s;
  const std::string parent_name = std::string("GENDOC.") + name;
  return setup_class(request, {"HTML", name, parent_name.c_str(), kModules, {}, parent->layout->instance_size, 3},
                     std::span<const Method>{});
}

Status htmbyv(ClassRequest* request) { return html_plain_view(request, "BY_VIEW"); }
Status htmbchv(ClassRequest* request) { return html_plain_view(request, "BATCH_VIEW"); }
Status htmnulv(ClassRequest* request) { return html_plain_view(request, "NULL_VIEW"); }
Status htmbiev(ClassRequest* request) { return html_plain_view(request, "BIELEM_VIEW"); }
Status htmrepv(ClassRequest* request) { return html_plain_view(request, "REP_VIEW"); }
Status htmfrev(ClassRequest* request) { return html_plain_view(request, "FREQ_VIEW"); }
