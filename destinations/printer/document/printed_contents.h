// Printed contents: the contents tree drawn as pages of entries, each entry
// its label followed by dot leaders and the page its output begins on, in
// front of the body. The pages are drawn when the document ends, once every
// entry's page is known, and are recorded like the body so that both reach
// the device in the order read: the contents first, then the body.
//
// The contents pages carry the titles and notes of every page, no
// procedure's titles, and are numbered on their own in lower-case roman
// numerals (i, ii, ...) so that the body keeps the numbers it was drawn with
// and that every entry names: "Page 3 of 12" stands on the page whose entry
// says 3.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/methods.h"

struct PsoDocData;

// The text a page number is shown as: decimal, or roman while the contents
// pages are drawn.
std::string pso_page_label(const PsoDocData* d, int32_t number);

// Lower-case roman numerals of 1 to 3999; decimal beyond.
std::string pso_roman(int32_t number);

// Draws the contents pages: a heading, then every entry of the tree in
// order, children indented under their folder. The pages begin at the
// document's current device (a recorder when the pages are counted) and are
// ended on it; the body's page numbers and page state are kept around them.
// `pages` receives the number of pages drawn.
Status pso_draw_printed_contents(Object* doc, int32_t* pages);

// Whether the document draws printed contents at its end.
bool pso_printed_contents_wanted(const PsoDocData* d);
