// The class-lookup entry of the HTML destination module: the twenty requests
// of package "html", compared ignoring case, one row each; a request whose
// class is not built yet answers as unknown.
#include "destinations/html/quvhtm.h"

#include <string>

#include "destinations/html/classes.h"
#include "host/log.h"
#include "hostcm/strings.h"

namespace {
using SetupFn = Status (*)(ClassRequest*);

struct ClassName {
  const char* name;
  SetupFn setup;  // null: not part of the module yet, and answers as unknown
};

constexpr ClassName kClasses[] = {
    {"oda", htmoda},
    {"document", htmdoc},
    {"table_view", htmtbvl},
    {"tree_view", htmtrel},
    {"by_view", htmbyv},
    {"batch_view", htmbchv},
    {"grseg_view", htmgsgvl},
    {"report_view", htmrptv},
    {"rep_view", htmrepv},
    {"freq_view", htmfrev},
    {"bitable_view", htmbitv},
    {"bielem_view", htmbiev},
    {"null_view", htmnulv},
    {"table", htmtbl},
    {"trow", htmtrow},
    {"tcell", htmtcell},
    {"font", htmfont},
    {"color", htmclr},
    {"environment", htmenv},
    {"env_mgr", htmenvm},
};
static_assert(std::size(kClasses) == 20);

// Equal length, equal text ignoring case.
bool same(const char* want, const char* got, int32_t length) {
  const int32_t n = wzstlen(want);
  return got && length == n && wzsteqn(want, n, got, length) == 1;
}

const ClassName* find(const ClassRequest* r) {
  if (!same("html", r->package_name, r->package_length)) return nullptr;
  for (const auto& c : kClasses)
    if (same(c.name, r->class_name, r->class_length)) return &c;
  return nullptr;
}
}  // namespace

Status quvhtm(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) return st::class_not_found;
  const ClassName* c = find(r);
  if (c && c->setup) return c->setup(r);
  const size_t length = r->class_name && r->class_length > 0 ? static_cast<size_t>(r->class_length) : 0;
  wrmksub({std::string(r->class_name ? r->class_name : "", length), "QUVHTM  "});
  return st::class_not_found;
}
