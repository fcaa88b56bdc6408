// The stand-ins' in-process module: its class lookup, the routes of its
// classes, and the report service's fallback over the report table's
// position headers.
#include <initializer_list>
#include <span>
#include <string_view>

#include "host/classes/class_installers.h"
#include "host/core/log.h"
#include "host/services/report_service.h"
#include "standins/quiet_view.h"
#include "standins/report_cell_view.h"
#include "standins/report_classes.h"
#include "standins/report_crossing_gen.h"
#include "standins/standins.h"

namespace {
constexpr char kModule[] = "standins";

struct StandIn {
  const char* package;
  const char* name;
  Status (*setup)(ClassRequest*);
};
constexpr StandIn kClasses[] = {
    {"test", "xobtest", xobtest_setup},
    {"template", "report", report_template_setup},
    {"report", "table", report_table_setup},
    {"report", "crossingexpr", crossing_expr_setup},
    {"report", "crossinggen", report_crossing_gen_setup},
    {"report", "cell_view", report_cell_view_setup},
    {"report", "classinfo", class_info_setup},
};
// Classes over a parent that a module gives (the root view of quvoda): built
// only where that module can be loaded.
constexpr StandIn kViewClasses[] = {
    {"gendoc", "rep_view", gendoc_rep_view_setup},
    {"gendoc", "print_view", gendoc_print_view_setup},
    {"report", "view", report_view_setup},
    {"yol", "print_view", print_view_setup},
};

Status standins_lookup(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = *request;
  for (std::span<const StandIn> table : {std::span<const StandIn>(kClasses), std::span<const StandIn>(kViewClasses)})
    for (const StandIn& c : table)
      if (class_request_is(r, c.package, c.name))
        return c.setup(r);
  wrmksub({std::string(r->class_name, static_cast<size_t>(r->class_length)), "STANDINS"});
  return st::class_not_found;
}

void standins_install() {
  host_register_module(kModule, standins_lookup);
  for (std::span<const StandIn> table : {std::span<const StandIn>(kClasses), std::span<const StandIn>(kViewClasses)})
    for (const StandIn& c : table) host_catalog_route(c.package, c.name, kModule);
  host_set_rptxyz_fallback(report_header_positions);
}

const ClassInstallerAtLoad kInstaller{standins_install};
}  // namespace

std::vector<std::pair<std::string, std::string>> standins_classes() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const StandIn& c : kClasses) out.emplace_back(c.package, c.name);
  return out;
}
