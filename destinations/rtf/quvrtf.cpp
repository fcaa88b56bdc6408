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
    {"rtf", "oda", nullptr},
    {"rtf", "document", nullptr},
    {"rtf", "table", nullptr},
    {"rtf", "trow", nullptr},
    {"rtf", "tcell", nullptr},
    {"rtf", "font", nullptr},
    {"rtf", "color", nullptr},
    {"rtf", "environment", nullptr},
    {"rtf", "env_mgr", nullptr},
    {"rtf", "table_view", nullptr},
    {"rtf", "tree_view", nullptr},
    {"rtf", "by_view", nullptr},
    {"rtf", "grseg_view", nullptr},
    {"rtf", "batch_view", nullptr},
    {"rtf", "report_view", nullptr},
    {"rtf", "print_view", nullptr},
    {"rtf", "rep_view", nullptr},
    {"rtf", "freq_view", nullptr},
    {"rtf", "null_view", nullptr},
};
static_assert(std::size(kClasses) == 19);
}  // namespace

Status quvrtf(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "QUVRTF  ");
}
