// HTML.COLOR: the text-output class of package HTML; it adds nothing.
#include "destinations/html/html_classes.h"

Status htmclr(ClassRequest* request) { return html_thin_class(request, "COLOR"); }
