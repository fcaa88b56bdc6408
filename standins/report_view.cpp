// REPORT.VIEW: the host's report view, a quiet view (standins/quiet_view.h).
#include "standins/quiet_view.h"

Status report_view_setup(ClassRequest* request) { return quiet_view_setup(request, "VIEW", 0, "REPORT"); }
