// The class-lookup entry of the output statement module: the requested class
// name, compared ignoring case at its exact length, picks the set-up.
#include "statement/quvyolt.h"

#include "dsup/class_roster.h"

namespace {
// One line per class the module answers, in any package.
constexpr ClassEntry kClasses[] = {
    {nullptr, "statement", yolstmt},
};
}  // namespace

Status quvyolt(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVYOLT");
}
