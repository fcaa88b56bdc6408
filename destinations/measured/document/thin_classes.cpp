// The classes of package MEASURED that add nothing to their text-output
// parents. A document makes its fonts and colours by class name in its own
// package, so each must exist. The font and colour are those of the RTF
// destination, which adds nothing to them either.
#include "destinations/measured/classes.h"

Status measfont(ClassRequest* request) { return meas_over(request, "genio", "FONT", {}); }
Status measclr(ClassRequest* request) { return meas_over(request, "genio", "COLOR", {}); }
