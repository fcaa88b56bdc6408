// The class-lookup entry of the printer destination module: twenty-one
// requested names, compared ignoring case by exact length, whatever the
// request's package; the row class is asked for as "trow".
#include "destinations/printer/quvpso.h"

#include <iterator>

#include "destinations/printer/classes.h"
#include "dsup/class_roster.h"

namespace {
constexpr ClassEntry kClasses[] = {
    {nullptr, "oda", psooda},
    {nullptr, "document", psodoc},
    {nullptr, "table", psotbl},
    {nullptr, "trow", psotrow},
    {nullptr, "tcell", psotcell},
    {nullptr, "environment", psoenv},
    {nullptr, "env_mgr", psoemgr},
    {nullptr, "font", psofont},
    {nullptr, "color", psoclr},
    {nullptr, "table_view", psotblv},
    {nullptr, "tree_view", psotrev},
    {nullptr, "batch_view", psobchv},
    {nullptr, "by_view", psobyv},
    {nullptr, "null_view", psonulv},
    {nullptr, "report_view", psorptv},
    {nullptr, "bitable_view", psobitv},
    {nullptr, "bielem_view", psobiev},
    {nullptr, "rep_view", psorepv},
    {nullptr, "freq_view", psofrev},
    {nullptr, "print_view", psoprtv},
    {nullptr, "grseg_view", psogsgv},
};
static_assert(std::size(kClasses) == 21);
}  // namespace

Status quvpso(int32_t flag, ClassRequest** request) { return dsup_class_lookup(kClasses, flag, request, "QUVPSO"); }
