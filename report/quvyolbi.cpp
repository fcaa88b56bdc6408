// The class-lookup entry of the report-model module. Only the class name is
// compared (any package), with equal length and ignoring case, in the order of
// the table.
#include "report/quvyolbi.h"

#include "report/bi_adapter.h"
#include "report/bi_client.h"
#include "report/table_adapter.h"

#include <string>

#include "host/log.h"
#include "hostcm/strings.h"

namespace {
using SetupFn = Status (*)(ClassRequest*);

struct ClassName {
  const char* name;
  SetupFn setup;  // null: not built yet
};

constexpr ClassName kClasses[] = {
    {"Data", bidata},
    {"View", biview},
    {"Cell_View", bicelv},
    {"CellCltn", bicellc},
    {"CellCltnIterator", bicelli},
    {"GIXClient", biclient},
    {"Adapter", biadapt},
    {"Element_Adapter", bielema},
    {"Table_Adapter", bitbla},
    {"Graph_Adapter", bigrafa},
};

constexpr char kModuleName[] = "QUVYOLBI";
// What a missing request names in the message (its exact length, without a terminator).
constexpr char kNullRequest[] = "null.load";

const ClassName* find(const ClassRequest* r) {
  if (!r->class_name || r->class_length <= 0) return nullptr;
  for (const auto& c : kClasses) {
    const int32_t n = wzstlen(c.name);
    if (r->class_length == n && wzsteqn(c.name, n, r->class_name, r->class_length) == 1) return &c;
  }
  return nullptr;
}
}  // namespace

Status quvyolbi(int32_t flag, ClassRequest** request) {
  // Flag 0 is the host's call when it loads the module: nothing to set up.
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) {
    wrmksub({std::string(kNullRequest, sizeof kNullRequest - 1), kModuleName});
    return st::class_not_found;
  }
  const ClassName* c = find(r);
  if (c && c->setup) return c->setup(r);
  const size_t length = r->class_name && r->class_length > 0 ? static_cast<size_t>(r->class_length) : 0;
  wrmksub({std::string(r->class_name ? r->class_name : "", length), kModuleName});
  return st::class_not_found;
}
