// Views of package GENDOC that the stand-ins supply because no module registers
// them: the report views GENDOC.REP_VIEW and GENDOC.FREQ_VIEW. Each is a
// root view (YOL.VIEW) that takes the output's rows and writes nothing, so
// that a destination's own view of that kind (HTML.REP_VIEW ...) can be
// built over it and an output of that kind ends like any other.
#pragma once
#include "host/classes.h"

// Builds GENDOC.<name> over YOL.VIEW, sized as its parent or, when larger,
// `size` (the shared data block of the view and its subclasses).
Status quiet_view_setup(ClassRequest* request, const char* name, int32_t size = 0);

Status gendoc_rep_view_setup(ClassRequest* request);   // GENDOC.REP_VIEW
Status gendoc_freq_view_setup(ClassRequest* request);  // GENDOC.FREQ_VIEW
