// The class-lookup entry of the markup destination module: packages
// "markup", "latex", "pmml" and "template" (of which only "event"), names
// compared ignoring case. A class whose set-up has not landed yet answers as unknown,
// as does "template"."tagset", which the template compiler module answers.
#include "destinations/markup/quvxml.h"

#include <iterator>

#include "destinations/markup/classes.h"
#include "dsup/class_roster.h"

namespace {
constexpr ClassEntry kClasses[] = {
    {"markup", "table_view", muptbvl},  {"markup", "tree_view", muptrel},  {"markup", "by_view", mupbyv},
    {"markup", "report_view", muprptv}, {"markup", "oda", mupoda},         {"markup", "document", mupdoc},
    {"markup", "batch_view", mupbchv},  {"markup", "null_view", mupnulv},  {"markup", "grseg_view", mupgsgv},
    {"markup", "table", muptbl},        {"markup", "trow", muptrow},       {"markup", "tcell", muptcell},
    {"markup", "font", mupfont},        {"markup", "color", mupclr},      {"markup", "environment", mupenv},
    {"markup", "env_mgr", mupenvm},     {"markup", "rep_view", muprepv},   {"markup", "freq_view", mupfrev},
    {"markup", "print_view", mupprtv},  {"latex", "font", ltxfont},        {"latex", "color", ltxclr},
    {"latex", "environment", ltxenv},  {"latex", "env_mgr", ltxenvm},     {"latex", "table", ltxtbl},
    {"latex", "trow", ltxtrow},         {"latex", "tcell", ltxtcell},     {"template", "event", yolevt},
    {"pmml", "pmodel_view", pmmlmdv},   {"pmml", "table_view", pmmlcls},  {"pmml", "tree_view", pmmlcls},
    {"pmml", "by_view", pmmlcls},       {"pmml", "report_view", pmmlcls}, {"pmml", "oda", pmmlcls},
    {"pmml", "document", pmmlcls},      {"pmml", "batch_view", pmmlcls},  {"pmml", "null_view", pmmlcls},
    {"pmml", "grseg_view", pmmlcls},    {"pmml", "table", pmmlcls},       {"pmml", "trow", pmmlcls},
    {"pmml", "tcell", pmmlcls},         {"pmml", "font", pmmlcls},        {"pmml", "color", pmmlcls},
    {"pmml", "environment", pmmlcls},   {"pmml", "env_mgr", pmmlcls},     {"pmml", "rep_view", pmmlcls},
    {"pmml", "freq_view", pmmlcls},     {"pmml", "print_view", pmmlcls},
};
static_assert(std::size(kClasses) == 47);
}  // namespace

Status quvxml(int32_t flag, ClassRequest** request) { return dsup_class_lookup(kClasses, flag, request, "QUVXML  "); }
