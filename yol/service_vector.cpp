// zyoltbl: the main module's service vector (vector 320), filled with every service
// built so far; the slots of services not built yet stay null.
#include "dsup/module_frame.h"
#include "yol/include/conditional_lists.h"
#include "yol/persist/expression_strings.h"
#include "yol/strings/format_specs.h"
#include "yol/core/graphics_switch.h"
#include "yol/output/objects/report_client_bridge.h"
#include "yol/paths/item_store_names.h"
#include "yol/paths/document_helpers.h"
#include "yol/paths/document_paths.h"
#include "yol/paths/entry_keys.h"
#include "yol/formats/numeric_texts.h"
#include "yol/include/output_paths.h"
#include "yol/core/preferences.h"
#include "yol/persist/property_bags.h"
#include "yol/formats/report_formats.h"
#include "yol/core/setups.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/styles/style_service.h"
#include "yol/include/vector.h"
#include "yol/output/results/viewers.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/server/path_matching.h"
#include "yol/output/graph/graph_road.h"
#include "yol/output/server/path_release.h"
#include "yol/output/server/server_templates.h"
#include "yol/styles/style_names.h"
#include "yol/stores/template_source.h"
#include "yol/include/parser_driver.h"
#include "yol/core/tracing.h"
#include "yol/colours/colours.h"
#include "yol/numerics/debug_keywords.h"
#include "yol/formats/name_resolution.h"

// Designated initialisers have to follow the order in which YolVector declares its members, so a
// new service goes in at the place of its slot, not at the end. A slot that is not named here
// compiles without an error and holds null, so a caller has to test a slot that may be unfilled
// before calling through it. yoltxt and yoltxts each fill a second slot, their alias, and a
// replacement has to be entered in both. The stream writers and readers of
// yol/persist/property_bags.h are reached here too, so a changed signature there must be changed
// in YolVector as well.
const YolVector zyoltbl = {
    .zyold = zyold,
    .yoladdp = yoladdp,
    .yolext = yolext,
    .yoldelp = yoldelp,
    .yolforp = yolforp,
    .yolparp = yolparp,
    .yolslen = yolslen,
    .yolstxs = yolstxs,
    .yoltini = yoltini,
    .yolstxt = yolstxt,
    .yolsetp = yolsetp,
    .yolsplf = yolsplf,
    .yolsetf = yolsetf,
    .yolgetf = yolgetf,
    .yoldelf = yoldelf,
    .yolmsg = yolmsg,
    .yolmsgs = yolmsgs,
    .yoltxt = yoltxt,
    .yoltxts = yoltxts,
    .yoltxt_alias = yoltxt,
    .yoltxts_alias = yoltxts,
    .yolgstl = yolgstl,
    .yolsmem = yolsmem,
    .yolgsm = yolgsm,
    .yolresf = yolresf,
    .yolstsc = yolstsc,
    .yolrssc = yolrssc,
    .yolstob = yolstob,
    .yolrsob = yolrsob,
    .yolstpb = yolstpb,
    .yolrspb = yolrspb,
    .yoluniq = yoluniq,
    .yolsgpf = yolsgpf,
    .yolsgrf = yolsgrf,
    .yoltrce = yoltrce,
    .yolilcb = yolilcb,
    .yolsstr = yolsstr,
    .yolrstr = yolrstr,
    .yolsfmt = yolsfmt,
    .yolgstr = yolgstr,
    .yolprse = yolprse,
    .yolznam = yolznam,
    .yolznms = yolznms,
    .yolsm = yolsm,
    .yolsayf = yolsayf,
    .yolvhtml = yolvhtml,
    .yolvterm = yolvterm,
    .yolggcb = yolggcb,
    .yolnorm = yolnorm,
    .yolsrc = yolsrc,
    .yolkill = yolkill,
    .yoleqp = yoleqp,
    .yolpref = yolpref,
    .yolswi = yolswi,
    .yolsraw = yolsraw,
    .yolcpyf = yolcpyf,
    .yoldels = yoldels,
    .yolrens = yolrens,
    .fmt_dbl = fmt_dbl,
    .yolsmsg = yolsmsg,
    .yolsmgs = yolsmgs,
    .yolvrtf = yolvrtf,
    .yolvpdf = yolvpdf,
    .yolvxls = yolvxls,
    .yolpart = yolpart,
    .yolgrph = yolgrph,
    .yolgixs = yolgixs,
    .yolqbl = yolqbl,
    .yolsbl = yolsbl,
    .yolqnm = yolqnm,
    .yolsnm = yolsnm,
    .yoltyl = yoltyl,
    .yolcrtf = yolcrtf,
    .yoleb64 = yoleb64,
    .yolgixf = yolgixf,
    .yolwcrd = yolwcrd,
    .styalias = styalias,
    .yolsw = yolsw,
    .yolrw = yolrw,
    .yoldfmt = yoldfmt,
    .yoliqnm = yoliqnm,
    .yolgtag = yolgtag,
    .yolssnp = yolssnp,
    .yolsrsp = yolsrsp,
    .getcolor = getcolor,
    .zbugi = zbugi,
    .docgdm = docgdm,
    .resolve_tree = resolve_tree,
    .docaddp = docaddp,
    .docremp = docremp,
    .docparp = docparp,
    .docforp = docforp,
    .docfrep = docfrep,
    .docdupp = docdupp,
    .docincr = docincr,
    .docdecr = docdecr,
    .docstob = docstob,
    .yolcsel = yolcsel,
    .yolgrdr = yolgrdr,
};

// Passes the address of the table on under kYolVectorId. The table is a constant with static
// storage, so it needs no set-up before this call and its address holds for as long as the module
// is loaded. quvyol calls this when its flag is 0, in place of a class lookup.
Status zyoli() { return hiexprt(kYolVectorId, &zyoltbl, v_global_pidb_anchor); }
// Names the vector by its id alone, so it must use the same kYolVectorId as zyoli. It is also the
// .zyold entry of the table, so code that holds the vector can call it without linking to this
// module.
Status zyold() { return wideprt(kYolVectorId); }
