// GENDOC.PRINT_VIEW: a quiet view (standins/quiet_view.h), the parent of the
// markup destination's print view.
#include "standins/quiet_view.h"

Status gendoc_print_view_setup(ClassRequest* request) { return quiet_view_setup(request, "PRINT_VIEW"); }
