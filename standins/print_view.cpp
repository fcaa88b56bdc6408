// YOL.PRINT_VIEW: the printed data set's view, a quiet view (standins/quiet_view.h).
#include "standins/quiet_view.h"

Status print_view_setup(ClassRequest* request) { return quiet_view_setup(request, "PRINT_VIEW", 0, "YOL"); }
