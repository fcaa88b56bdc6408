// Views that the stand-ins supply because no module registers
// them: the report view GENDOC.REP_VIEW, the print view
// GENDOC.PRINT_VIEW, REPORT.VIEW and
// YOL.PRINT_VIEW. Each is a
// root view (YOL.VIEW) that takes the output's rows and writes nothing, so
// that a destination's own view of that kind (HTML.REP_VIEW ...) can be
// built over it and an output of that kind ends like any other.
#pragma once
#include "host/classes/classes.h"

// Builds <package>.<name> over YOL.VIEW, sized as its parent or, when larger,
// `size` (the shared data block of the view and its subclasses).
Status quiet_view_setup(ClassRequest* request, const char* name, int32_t size = 0, const char* package = "GENDOC");

Status gendoc_rep_view_setup(ClassRequest* request);   // GENDOC.REP_VIEW
Status gendoc_print_view_setup(ClassRequest* request); // GENDOC.PRINT_VIEW
// The host's report view and the printed data set's view, the parents of the
// document destination's REPORT_VIEW and PRINT_VIEW: only their status counts.
Status report_view_setup(ClassRequest* request);      // REPORT.VIEW
Status print_view_setup(ClassRequest* request);       // YOL.PRINT_VIEW
