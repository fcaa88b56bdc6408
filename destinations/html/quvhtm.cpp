// The class-lookup entry of the HTML destination module: the twenty requests
// of package "html", compared ignoring case, one row each; a request whose
// class is not built yet answers as unknown.
#include "destinations/html/quvhtm.h"

#include <iterator>

#include "destinations/html/classes.h"
#include "dsup/class_roster.h"

namespace {
// One line per class of package "html".
constexpr ClassEntry kClasses[] = {
    {"html", "oda", htmoda},
    {"html", "document", htmdoc},
    {"html", "table_view", htmtbvl},
    {"html", "tree_view", htmtrel},
    {"html", "by_view", htmbyv},
    {"html", "batch_view", htmbchv},
    {"html", "grseg_view", htmgsgvl},
    {"html", "report_view", htmrptv},
    {"html", "rep_view", htmrepv},
    {"html", "freq_view", htmfrev},
    {"html", "bitable_view", htmbitv},
    {"html", "bielem_view", htmbiev},
    {"html", "null_view", htmnulv},
    {"html", "table", htmtbl},
    {"html", "trow", htmtrow},
    {"html", "tcell", htmtcell},
    {"html", "font", htmfont},
    {"html", "color", htmclr},
    {"html", "environment", htmenv},
    {"html", "env_mgr", htmenvm},
};
static_assert(std::size(kClasses) == 20);
}  // namespace

Status quvhtm(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVHTM  ");
}
