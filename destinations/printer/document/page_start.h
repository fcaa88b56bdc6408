// PRINTER.DOCUMENT's page start (page_start.cpp): a page begun, its page
// number and date decorated, and the marks that wait for the page's first
// object. The page engine reaches the waiting marks through the document's
// page hooks (pages/doc_data.h).
#pragma once
#include <cstdint>

#include "host/classes/methods.h"

struct LineBox;

// The page number and date that wait for the page's first object (a top
// margin without room for them): when `object` is a paragraph or caption
// whose line they do not overlap and are no taller than, *beside is set and
// they wait to be put on its line (pso_marks_at); otherwise they take a line
// of their own at the top, and the object goes below it.
Status pso_marks_beside(Object* doc, Object* object, const LineBox& box, bool* beside);
// The waiting marks put on the line whose reference line is y.
Status pso_marks_at(Object* doc, int32_t y);
// The waiting marks on a line of their own at the top of the page (a page
// that ends before an object came).
Status pso_marks_own_line(Object* doc);
