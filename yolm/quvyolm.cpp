// The class-lookup entry of the template compiler: the requested class name,
// compared ignoring case at its exact length, picks the set-up that binds the
// compile-side methods of that class.
#include "yolm/quvyolm.h"

#include <string>

#include "host/log.h"
#include "hostcm/strings.h"
#include "yolm/style_writer.h"

namespace {
using SetupFn = Status (*)(ClassRequest*);

struct ClassName {
  const char* name;
  SetupFn setup;  // null: not part of this module yet (event, tagset)
};

// In the order they are compared.
constexpr ClassName kClasses[] = {
    {"template", yoltmp2l}, {"table", yoltbl2l}, {"column", yolcol2l}, {"tree", yoltre2l},
    {"style", yoltyl2l},    {"title", yoltit2l}, {"header", yoltit2l}, {"footer", yoltit2l},
    {"event", nullptr},     {"tagset", nullptr},
};

SetupFn find(const ClassRequest* r) {
  for (const auto& c : kClasses)
    if (wzsteqn(c.name, wzstlen(c.name), r->class_name, r->class_length) == 1) return c.setup;
  return nullptr;
}
}  // namespace

Status quvyolm(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) return st::class_not_found;
  SetupFn setup = find(r);
  // The set-ups only add methods to a class another module is building.
  if (setup && r->result && wobggcb() == r->result) return setup(r);
  const size_t length = r->class_name && r->class_length > 0 ? static_cast<size_t>(r->class_length) : 0;
  wrmksub({std::string(r->class_name ? r->class_name : "", length), "QUVYOLM"});
  return st::class_not_found;
}
