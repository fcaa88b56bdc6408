// GENDOC.REP_VIEW: a quiet view (host/quiet_view.h).
#include "host/quiet_view.h"

Status gendoc_rep_view_setup(ClassRequest* request) { return quiet_view_setup(request, "REP_VIEW"); }
