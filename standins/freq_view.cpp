// GENDOC.FREQ_VIEW: a quiet view (standins/quiet_view.h) until the frequency
// table gets a rendering of its own.
#include "standins/quiet_view.h"

Status gendoc_freq_view_setup(ClassRequest* request) { return quiet_view_setup(request, "FREQ_VIEW"); }
