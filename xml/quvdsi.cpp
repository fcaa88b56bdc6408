// The class-lookup entry of the data-step module. The roster keeps the order
// in which the classes are matched: two are bound to their package, the rest
// answer in any package.
#include "xml/quvdsi.h"

#include "xml/xml_objects.h"

#include "dsup/class_roster.h"

namespace {
constexpr ClassEntry kClasses[] = {
    {"yol", "xmlobject", xmlobj}, {"xmlobject", "xmlprsr", xmlprse}, {nullptr, "saxparser", xmlsax},
    {nullptr, "pmml", xmlpmml},   {nullptr, "map", xmlmap},          {nullptr, "yolout", yolout},
    {nullptr, "xmlout", xmlout},  {nullptr, "bxmlobj", bxmlobj},
};
}  // namespace

Status quvdsi(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVDSI  ");
}
