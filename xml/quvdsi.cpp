// The class-lookup entry of the data-step module. The roster keeps the order
// in which the classes are matched: two are bound to their package, the rest
// answer in any package. The XML reader, writer and model classes are named
// but not built yet: a request for one answers "class not found".
#include "xml/quvdsi.h"

#include "dsup/class_roster.h"

namespace {
constexpr ClassEntry kClasses[] = {
    {"yol", "xmlobject", nullptr}, {"xmlobject", "xmlprsr", nullptr}, {nullptr, "saxparser", nullptr},
    {nullptr, "pmml", nullptr},    {nullptr, "map", nullptr},         {nullptr, "yolout", yolout},
    {nullptr, "xmlout", nullptr},  {nullptr, "bxmlobj", nullptr},
};
}  // namespace

Status quvdsi(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVDSI  ");
}
