// HTML.ENV_MGR: the text-output class of package HTML; it adds nothing.
#include "destinations/html/classes.h"

Status htmenvm(ClassRequest* request) { return html_thin_class(request, "ENV_MGR"); }
