// The class-lookup entry of the template compiler: the requested class name,
// compared ignoring case at its exact length, picks the set-up that binds the
// compile-side methods of that class.
#include "yolm/quvyolm.h"

#include "dsup/class_roster.h"
#include "yolm/style_writer.h"

namespace {
// Any package; in the order they are compared.
constexpr ClassEntry kClasses[] = {
    {nullptr, "template", yoltmp2l}, {nullptr, "table", yoltbl2l}, {nullptr, "column", yolcol2l}, {nullptr, "tree", yoltre2l},
    {nullptr, "style", yoltyl2l},    {nullptr, "title", yoltit2l}, {nullptr, "header", yoltit2l}, {nullptr, "footer", yoltit2l},
    {nullptr, "event", yolevt2l},     {nullptr, "tagset", yoltagl},
};
}  // namespace

Status quvyolm(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) return st::class_not_found;
  const ClassEntry* c = dsup_find_class(kClasses, r);
  // The tagset is this module's own class.
  if (c && c->setup == yoltagl) return c->setup(r);
  // The other set-ups only add methods to a class another module is building.
  if (c && c->setup && r->result && wobggcb() == r->result) return c->setup(r);
  return dsup_class_unknown(r, "QUVYOLM");
}
