// The class-lookup entry of the main module: answers class requests by
// package and class name, compared ignoring case at exact length.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hostcm/strings.h"
#include "host/log.h"
#include "yol/core/setups.h"

namespace {
using SetupFn = Status (*)(ClassRequest*);

struct ClassName {
  const char* name;
  SetupFn setup;  // null: the class's subsystem is not part of this module yet
};

// In the order they are compared.
constexpr ClassName kYol[] = {
    {"output", yolouto},       {"server", yolserv},         {"manager", yolman},
    {"matrix", yolmatx},       {"equation", nullptr},       {"factoid", yolfactd},
    {"directory", yoldir},     {"dsuper", yoldsul},         {"data", yoldatl},
    {"datatree", nullptr},     {"datalink", yoldlnk},       {"string_manager", yoltrnd},
    {"output_helper", nullptr}, {"os_manager", yolosm},     {"ObjectStore", yolstore},
    {"yol", yol},              {"exp_op", nullptr},         {"format", yolfmt},
};
constexpr ClassName kTemplate[] = {
    {"template", yoltmpl}, {"table", yolttab},  {"column", yoltcol}, {"title", yolttit},
    {"header", yolttit},   {"footer", yolttit}, {"tree", yolttre},  {"style", yoltyled},
    {"note", yolttit},  // a title stored under the alias "note" must restore
};
constexpr ClassName kFormat[] = {
    {"quvreport", yolfmtbi},
    {"stream", yolfmtst},
};

bool equal(const char* literal, const char* text, int32_t length) {
  return wzsteqn(literal, wzstlen(literal), text, length) == 1;
}

template <size_t N>
const ClassName* match(const ClassName (&table)[N], const ClassRequest* r) {
  for (const auto& c : table)
    if (equal(c.name, r->class_name, r->class_length)) return &c;
  return nullptr;
}

const ClassName* find(const ClassRequest* r) {
  if (equal("yol", r->package_name, r->package_length)) return match(kYol, r);
  if (equal("template", r->package_name, r->package_length)) return match(kTemplate, r);
  if (equal("format", r->package_name, r->package_length)) return match(kFormat, r);
  return nullptr;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> quvyol_classes() {
  std::vector<std::pair<std::string, std::string>> out;
  auto add = [&](const char* package, const auto& table) {
    for (const auto& c : table)
      if (c.setup) out.emplace_back(package, c.name);
  };
  add("yol", kYol);
  add("template", kTemplate);
  add("format", kFormat);
  return out;
}

Status quvyol(int32_t flag, ClassRequest** request) {
  if (flag == 0) {
    zyoli();
    return 0;
  }
  ClassRequest* r = *request;
  const ClassName* c = find(r);
  if (c && c->setup) return c->setup(r);
  wrmksub({std::string(r->class_name, static_cast<size_t>(r->class_length)), "QUVYOL"});
  return st::class_not_found;
}
