// The class-lookup entry of the measured destination module: the nineteen
// classes of package "measured", in the order the destination asks for them
// most; the document is asked for as "document" and registered as DOC.
#include "destinations/measured/quvmeas.h"

#include <iterator>

#include "destinations/measured/classes.h"
#include "dsup/class_roster.h"

namespace {
constexpr ClassEntry kClasses[] = {
    {"measured", "table_view", meastbvl}, {"measured", "tree_view", meastrel},
    {"measured", "by_view", measbyv},     {"measured", "report_view", measrptv},
    {"measured", "oda", measoda},         {"measured", "document", measdoc},
    {"measured", "batch_view", measbchv}, {"measured", "null_view", measnulv},
    {"measured", "grseg_view", measgsgv}, {"measured", "table", meastbl},
    {"measured", "trow", meastrow},       {"measured", "tcell", meastcell},
    {"measured", "font", measfont},       {"measured", "color", measclr},
    {"measured", "environment", measenv}, {"measured", "env_mgr", measenvm},
    {"measured", "rep_view", measrepv},   {"measured", "freq_view", measfrev},
    {"measured", "print_view", measprtv},
};
static_assert(std::size(kClasses) == 19);
}  // namespace

Status quvmeas(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVMEAS ");
}
