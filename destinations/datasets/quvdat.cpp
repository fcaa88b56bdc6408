// The class-lookup entry of the data-set destination: nine class names, the
// package not compared (the views are asked for under the adapter's package
// and under names of their own).
#include "destinations/datasets/quvdat.h"

#include <iterator>

#include "destinations/datasets/classes.h"
#include "dsup/class_roster.h"

namespace {
constexpr ClassEntry kClasses[] = {
    {nullptr, "oda", datodal},
    {nullptr, "table_view", dattbll},
    {nullptr, "tree_view", dattrev},
    {nullptr, "by_view", datbyvd},
    {nullptr, "batch_view", datbchv},
    {nullptr, "grseg_view", datgsgv},
    {nullptr, "bitable_view", datbitv},
    {nullptr, "graph_view", datgrhv},
    {nullptr, "StatGraphView", datsgrv},
};
static_assert(std::size(kClasses) == 9);
}  // namespace

Status quvdat(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVDAT  ");
}
