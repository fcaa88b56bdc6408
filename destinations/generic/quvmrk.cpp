// The class-lookup entry of the generic document module: the requested package
// and class name, compared ignoring case, pick the set-up that builds the class.
#include "destinations/generic/quvmrk.h"

#include <string>

#include "destinations/generic/text/text_setups.h"
#include "host/log.h"
#include "hostcm/strings.h"

namespace {
using SetupFn = Status (*)(ClassRequest*);

struct ClassName {
  const char* package;
  const char* name;
  SetupFn setup;
};

// One line per class the module answers.
constexpr ClassName kClasses[] = {
    {"yol", "stream", mrkstrld},
    {"yol", "stream_memory", mrkstrmld},
    {"genio", "document", mrkdoc},
    {"genio", "section", mrksect},
    {"genio", "table", mrktbl},
    {"genio", "trow", mrktrow},
    {"genio", "tcell", mrktcell},
    {"genio", "font", mrkfont},
    {"genio", "color", mrkclr},
    {"genio", "environment", mrkenv},
    {"genio", "env_mgr", mrkenvm},
};

bool same(const char* want, const char* got, int32_t length) {
  return wzsteqn(want, wzstlen(want), got, length) == 1;
}

SetupFn find(const ClassRequest* r) {
  for (const auto& c : kClasses)
    if (c.setup && same(c.package, r->package_name, r->package_length) && same(c.name, r->class_name, r->class_length))
      return c.setup;
  return nullptr;
}
}  // namespace

Status quvmrk(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) return st::class_not_found;
  if (SetupFn setup = find(r)) return setup(r);
  const size_t length = r->class_name && r->class_length > 0 ? static_cast<size_t>(r->class_length) : 0;
  wrmksub({std::string(r->class_name ? r->class_name : "", length), "QUVMRK"});
  return st::class_not_found;
}
