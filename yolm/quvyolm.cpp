// The class-lookup entry of the template compiler: it builds no class of its
// own; its set-ups give the template classes their compile-side methods.
#include "yolm/quvyolm.h"

#include <string>

#include "host/log.h"

Status quvyolm(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = *request;
  wrmksub({std::string(r->class_name, static_cast<size_t>(r->class_length)), "QUVYOLM"});
  return st::class_not_found;
}
