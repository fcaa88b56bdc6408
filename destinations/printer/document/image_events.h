// PRINTER.DOCUMENT's images and associations. `image` makes a picture (an
// image reference: "FILEREF:name", a path, a catalog entry) a paragraph of
// its own in the page flow, in the open layout region when one is open; the
// document keeps the picture's record until it is deleted, since a region
// draws what it holds only when its layout ends.
#pragma once
#include "host/methods.h"

Status psodoc_image(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
