// The class-lookup entry of the generic document module: the requested package
// and class name, compared ignoring case, pick the set-up that builds the class.
#include "destinations/generic/quvmrk.h"

#include <iterator>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/adapter/gen_table.h"
#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/env_mgr.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/graph/graph.h"
#include "destinations/generic/report/bitable_view.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/report_view.h"
#include "destinations/generic/engine/engine_classes.h"
#include "destinations/generic/tables/table_class.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/generic/text/stream_flatfile.h"
#include "destinations/generic/text/stream_setups.h"
#include "destinations/generic/text/text_setups.h"
#include "destinations/generic/views/views.h"
#include "dsup/class_roster.h"

namespace {
// One line per class the module answers, packages in the order they are tried.
constexpr ClassEntry kClasses[] = {
    {"yol", "stream", mrkstrld},
    {"yol", "stream_memory", mrkstrmld},
    {"yol", "stream_flatfile", mrkstrfld},
    {"yol", "stream_objectserver", mrkstrold},
    {"yol", "stream_catalog", mrkstrcld},
    {"yol", "stream_itemstore", mrkstrild},
    {"genio", "document", mrkdoc},
    {"genio", "section", mrksect},
    {"genio", "table", mrktbl},
    {"genio", "trow", mrktrow},
    {"genio", "tcell", mrktcell},
    {"genio", "font", mrkfont},
    {"genio", "color", mrkclr},
    {"genio", "environment", mrkenv},
    {"genio", "env_mgr", mrkenvm},
    {"gendoc", "oda", genoda},
    {"gendoc", "document", gendoc},
    {"gendoc", "table", gentable},
    {"gendoc", "trow", gentrow},
    {"gendoc", "tcell", gentcell},
    {"gendoc", "font", genfont},
    {"gendoc", "color", gencolor},
    {"gendoc", "environment", genenv},
    {"gendoc", "env_mgr", envmgr},
    {"gendoc", "graph", gengrh},
    {"gendoc", "table_view", mrktbvl},
    {"gendoc", "tree_view", mrktrev},
    {"gendoc", "freq_view", mrkfrev},
    {"gendoc", "batch_view", mrkbatv},
    {"gendoc", "null_view", mrknulv},
    {"gendoc", "by_view", mrkbyv},
    {"gendoc", "report_view", mrkrptv},
    {"gendoc", "report_node", mrkrptn},
    {"gendoc", "bitable_view", mrkbitv},
    {"gendoc", "bielem_view", mrkbiev},
};
// Holds the table to 35 lines, here 6 for "yol", 9 for "genio" and 20 for "gendoc". A line added
// or lost, for instance in a merge, stops the build until this number is changed with it.
static_assert(std::size(kClasses) == 35);
}  // namespace

// The answer depends on both names of the request: "document", "table", "font" and others stand
// under "genio" and under "gendoc" with different set-up routines, so a new line needs its package
// as well as its class name. The array goes to the lookup by its own name, and a line added to
// kClasses needs no change here. The status of the lookup is returned as it comes, with no
// handling of an unknown class at this level.
Status quvmrk(int32_t flag, ClassRequest** request) {
  // The module name is filled with two blanks to eight characters, the same spelling that kModules
  // of GENDOC.BITABLE_VIEW uses. Keep both alike.
  return dsup_class_lookup(kClasses, flag, request, "QUVMRK  ");
}
