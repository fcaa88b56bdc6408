#include "dsup/module_frame.h"
#include "yol/setups.h"
#include "yol/vector.h"
#include "yol/yoltrce.h"

const YolVector zyoltbl = {
    zyold, yoltini, yoltrce, yolilcb, yolggcb,
};

Status zyoli() { return hiexprt(kYolVectorId, &zyoltbl, v_global_pidb_anchor); }
Status zyold() { return wideprt(kYolVectorId); }
