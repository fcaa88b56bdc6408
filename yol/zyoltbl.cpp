// The main module's service vector (vector 320), filled with every service
// built so far; the slots of services not built yet stay null.
#include "dsup/module_frame.h"
#include "yol/conditional_lists.h"
#include "yol/expression_strings.h"
#include "yol/format_specs.h"
#include "yol/graphics_switch.h"
#include "yol/item_store_names.h"
#include "yol/numeric_texts.h"
#include "yol/output_paths.h"
#include "yol/preferences.h"
#include "yol/property_bags.h"
#include "yol/report_formats.h"
#include "yol/setups.h"
#include "yol/string_services.h"
#include "yol/string_tables.h"
#include "yol/style_service.h"
#include "yol/vector.h"
#include "yol/viewers.h"
#include "yol/style_names.h"
#include "yol/template_source.h"
#include "yol/yolprse.h"
#include "yol/yoltrce.h"

// Designated initializers tie each function to its slot by name, and C++ wants them in the order
// in which YolVector declares its members, so a new service goes in at its declared place, not
// simply at the end. A member that is not named here is value-initialized, which makes a function
// pointer null. yoltxt and yoltxts each fill two slots, so replacing one of them means changing
// its _alias entry too.
const YolVector zyoltbl = {
    .zyold = zyold,
    .yoladdp = yoladdp,
    .yolext = yolext,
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
    .yolsayf = yolsayf,
    .yolvhtml = yolvhtml,
    .yolvterm = yolvterm,
    .yolggcb = yolggcb,
    .yolnorm = yolnorm,
    .yolsrc = yolsrc,
    .yolkill = yolkill,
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
    .yolqbl = yolqbl,
    .yolsbl = yolsbl,
    .yolqnm = yolqnm,
    .yolsnm = yolsnm,
    .yoltyl = yoltyl,
    .yolcrtf = yolcrtf,
    .yoleb64 = yoleb64,
    .yolwcrd = yolwcrd,
    .styalias = styalias,
    .yolsw = yolsw,
    .yolrw = yolrw,
    .yoldfmt = yoldfmt,
    .yoliqnm = yoliqnm,
};

// Hands over the address of the table itself, so the table must outlive the registration; as a
// namespace-scope constant it does. The status goes back to the caller unchanged.
Status zyoli() { return hiexprt(kYolVectorId, &zyoltbl, v_global_pidb_anchor); }
// Works from the id alone, so it has to name the same kYolVectorId as zyoli. It is also a slot of
// the table it belongs to.
Status zyold() { return wideprt(kYolVectorId); }
