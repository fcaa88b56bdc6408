// The class-lookup entry of the output statement module: the requested class
// name, compared ignoring case at its exact length, picks the set-up.
#include "statement/quvyolt.h"

#include <string>

#include "host/log.h"
#include "hostcm/strings.h"

namespace {
using SetupFn = Status (*)(ClassRequest*);

struct ClassName {
  const char* name;
  SetupFn setup;
};

// One line per class the module answers.
constexpr ClassName kClasses[] = {
    {"statement", yolstmt},
};

SetupFn find(const ClassRequest* r) {
  for (const auto& c : kClasses)
    if (wzsteqn(c.name, wzstlen(c.name), r->class_name, r->class_length) == 1) return c.setup;
  return nullptr;
}
}  // namespace

Status quvyolt(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) return st::class_not_found;
  if (SetupFn setup = find(r)) return setup(r);
  const size_t length = r->class_name && r->class_length > 0 ? static_cast<size_t>(r->class_length) : 0;
  wrmksub({std::string(r->class_name ? r->class_name : "", length), "QUVYOLT"});
  return st::class_not_found;
}
