// The class-lookup entry of the main module: answers class requests by
// package and class name, compared ignoring case at exact length.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dsup/class_roster.h"
#include "yol/core/setups.h"

namespace {
// In the order they are compared; a null set-up: the class's subsystem is
// not part of this module yet.
constexpr ClassEntry kClasses[] = {
    // Package "yol".
    {"yol", "output", yolouto},       {"yol", "server", yolserv},         {"yol", "manager", yolman},
    {"yol", "matrix", yolmatx},       {"yol", "equation", yoleqn},        {"yol", "factoid", yolfact},
    {"yol", "directory", yoldir},     {"yol", "dsuper", yoldsul},         {"yol", "data", yoldatl},
    {"yol", "datatree", yoldtre},     {"yol", "datalink", yoldlnk},       {"yol", "string_manager", yoltrnd},
    {"yol", "output_helper", yolhelp}, {"yol", "os_manager", yolosm},     {"yol", "ObjectStore", yolstore},
    {"yol", "yol", yol},              {"yol", "exp_op", yolxop},          {"yol", "format", yolfmt},
    // Package "template".
    {"template", "template", yoltmpl}, {"template", "table", yolttab},  {"template", "column", yoltcol}, {"template", "title", yolttit},
    {"template", "header", yolttit},   {"template", "footer", yolttit}, {"template", "tree", yolttre},  {"template", "style", yoltyled},
    {"template", "note", yolttit},  // a title stored under the alias "note" must restore
    // Package "format".
    {"format", "quvreport", yolfmtbi},
    {"format", "stream", yolfmtst},
};
}  // namespace

std::vector<std::pair<std::string, std::string>> quvyol_classes() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ClassEntry& c : kClasses)
    if (c.setup) out.emplace_back(c.package, c.name);
  return out;
}

Status quvyol(int32_t flag, ClassRequest** request) {
  if (flag == 0) {
    zyoli();
    return 0;
  }
  return dsup_class_lookup(kClasses, flag, request, "QUVYOL");
}
