// The class-lookup entry of the root destination module: "oda" only in package
// "yol"; the root views in any package, so that every destination family that
// does not build a view of its own gets the root one.
#include "destinations/oda/quvoda.h"

#include "dsup/class_roster.h"

namespace {
// A null package: any package.
constexpr ClassEntry kClasses[] = {
    {"yol", "oda", oda},         {nullptr, "table_view", yoltblv}, {nullptr, "tree_view", yoltrev},
    {nullptr, "by_view", yolbyv}, {nullptr, "view", yolview},       {nullptr, "batch_view", yolbchv},
    {nullptr, "grseg_view", yolgsgv},
};
}  // namespace

Status quvoda(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVODA  ");
}
