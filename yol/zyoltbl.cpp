#include "dsup/module_frame.h"
#include "yol/setups.h"
#include "yol/string_services.h"
#include "yol/string_tables.h"
#include "yol/vector.h"
#include "yol/yoltrce.h"

const YolVector zyoltbl = {
    .zyold = zyold,
    .yolslen = yolslen,
    .yolstxs = yolstxs,
    .yoltini = yoltini,
    .yolstxt = yolstxt,
    .yolmsg = yolmsg,
    .yolmsgs = yolmsgs,
    .yoltxt = yoltxt,
    .yoltxts = yoltxts,
    .yolsmem = yolsmem,
    .yoluniq = yoluniq,
    .yoltrce = yoltrce,
    .yolilcb = yolilcb,
    .yolsstr = yolsstr,
    .yolrstr = yolrstr,
    .yolsfmt = yolsfmt,
    .yolgstr = yolgstr,
    .yolznam = yolznam,
    .yolznms = yolznms,
    .yolggcb = yolggcb,
    .yolsraw = yolsraw,
    .yolsmsg = yolsmsg,
    .yolsmgs = yolsmgs,
};

Status zyoli() { return hiexprt(kYolVectorId, &zyoltbl, v_global_pidb_anchor); }
Status zyold() { return wideprt(kYolVectorId); }
