// PRINTER.DOCUMENT's images and associations. `image` makes a picture (an
// image reference: "FILEREF:name", a path, a catalog entry) a paragraph of
// its own in the page flow, in the open layout region when one is open; the
// document keeps the picture's record until it is deleted, since a region
// draws what it holds only when its layout ends.
#pragma once
#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

YOL_METHOD(psodoc_image);
