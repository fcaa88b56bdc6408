// The class-lookup entry of the self-test module. The package is not looked
// at: the class names "yoltest", "crosstab" and "report", compared ignoring case at
// their exact length, are the classes the module answers.
#include "selftest/quvyolte.h"

#include "dsup/class_roster.h"

namespace {
constexpr ClassEntry kClasses[] = {{nullptr, "yoltest", yoltesl}, {nullptr, "crosstab", yolxtab},
                                   {nullptr, "report", yolrpt}};
}  // namespace

Status quvyolte(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVYOLTE", NullRequest::reported);
}
