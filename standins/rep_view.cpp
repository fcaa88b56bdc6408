// GENDOC.REP_VIEW: a quiet view (standins/quiet_view.h).
#include "standins/quiet_view.h"

Status gendoc_rep_view_setup(ClassRequest* request) { return quiet_view_setup(request, "REP_VIEW"); }
