// GENIO.FONT: the text destinations' font class; it adds nothing to the generic font,
// but a destination's generic objects are made by class name in its own package.
#include "destinations/generic/text/text_level.h"
#include "destinations/generic/text/text_setups.h"

Status mrkfont(ClassRequest* request) { return thin_text_class(request, "FONT", "font"); }
