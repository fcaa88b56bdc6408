// The class-lookup entry of the self-test module. The package is not looked
// at: the class name "yoltest", compared ignoring case at its exact length,
// is the one class the module answers.
#include "selftest/quvyolte.h"

#include <string>

#include "host/log.h"
#include "hostcm/strings.h"

Status quvyolte(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) {
    wrmksub({"null.load", "QUVYOLTE"});
    return st::class_not_found;
  }
  constexpr char kName[] = "yoltest";
  if (r->class_name && wzsteqn(kName, wzstlen(kName), r->class_name, r->class_length) == 1) return yoltesl(r);
  const size_t length = r->class_name && r->class_length > 0 ? static_cast<size_t>(r->class_length) : 0;
  wrmksub({std::string(r->class_name ? r->class_name : "", length), "QUVYOLTE"});
  return st::class_not_found;
}
