// GENIO.COLOR: the text destinations' colour class; it adds nothing to the generic colour,
// but a destination's generic objects are made by class name in its own package.
#include "destinations/generic/text/text_level.h"
#include "destinations/generic/text/text_setups.h"

Status mrkclr(ClassRequest* request) { return thin_text_class(request, "COLOR", "color"); }
