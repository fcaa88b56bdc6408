// GENIO.ENV_MGR: the text destinations' environment manager; it adds nothing to the generic one,
// but a destination's generic objects are made by class name in its own package.
#include "destinations/generic/text/text_level.h"
#include "destinations/generic/text/text_setups.h"

Status mrkenvm(ClassRequest* request) { return thin_text_class(request, "ENV_MGR", "env_mgr"); }
