// The class-lookup entry of the RTF destination module: the nineteen classes
// of package "rtf" (three characters, compared ignoring case), one row each;
// any other package or class answers as unknown. A class whose set-up is not
// built yet answers as unknown too.
#include "destinations/rtf/quvrtf.h"

#include <iterator>

#include "destinations/rtf/classes.h"
#include "dsup/class_roster.h"

namespace {
// One line per class of package "rtf".
constexpr ClassEntry kClasses[] = {
    {"rtf", "oda", rtfoda},
    {"rtf", "document", rtfdoc},
    {"rtf", "table", rtftbl},
    {"rtf", "trow", rtftrow},
    {"rtf", "tcell", rtftcell},
    {"rtf", "font", rtffont},
    {"rtf", "color", rtfclr},
    {"rtf", "environment", rtfenv},
    {"rtf", "env_mgr", rtfenvm},
    {"rtf", "table_view", rtftbvl},
    {"rtf", "tree_view", rtftrel},
    {"rtf", "by_view", rtfbyv},
    {"rtf", "grseg_view", rtfgsgvl},
    {"rtf", "batch_view", rtfbchvl},
    {"rtf", "report_view", rtfrptv},
    {"rtf", "print_view", nullptr},
    {"rtf", "rep_view", rtfrepv},
    {"rtf", "freq_view", rtffrev},
    {"rtf", "null_view", rtfnulvl},
};
static_assert(std::size(kClasses) == 19);
}  // namespace

Status quvrtf(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVRTF  ");
}
