// What the document's style puts around its content: the page background
// (a colour for every level, a picture painted under each page), the picture
// and text before anything else is placed, and the text and picture after
// everything.
#pragma once

#include "host/classes/methods.h"

// After the generic document start: the background taken from the document's
// style, then, while the first page holds nothing yet, its opening picture
// and text.
Status pso_opening(Object* doc);
// Before the last placement of the document: the closing text and picture.
Status pso_closing(Object* doc);
