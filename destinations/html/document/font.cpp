// HTML.FONT: the text-output class of package HTML; it adds nothing.
#include "destinations/html/classes.h"

Status htmfont(ClassRequest* request) { return html_thin_class(request, "FONT"); }
