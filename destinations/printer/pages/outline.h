// The contents of a printer document as PDF navigation: where each contents
// entry's output landed (recorded by the placement engine), a named
// destination per new anchor, and at the document's end the outline written
// from the contents tree.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/methods.h"

struct ContentsNode;
struct LineBox;

// Records where `node` went: the current physical page, page number and
// region, the placed object's box (or the region's height without one) at
// the reference line `y`; `first_item` stretches it to the region's top.
// Entries before it and the folders around it that have no place yet get the
// same. In pdfmark output with contents, a DEST mark is written for an anchor
// name not written just before.
Status pso_set_toc(Object* doc, ContentsNode* node, const LineBox* box, bool first_item, int32_t y);

// The placement engine's call for an object placed at reference line `y`:
// `entry`, the contents entry current when the object was handed over (null:
// the last added one), takes its place when contents are wanted and it has
// none yet.
Status pso_place_toc(Object* doc, ContentsNode* entry, const LineBox& box, bool first_item, int32_t y);

// Writes the outline of `node`'s subtree (the root itself gives no entry):
// one OUT mark per entry with its label (at most 256 bytes), the number of
// its children, its page and its place.
Status pso_put_toc_pdfmark(Object* doc, ContentsNode* node);

// The text before and after a contents entry in the style element
// `element` (the environment of the contents entries); empty when the style
// gives none. `have_after` says whether the style gives a text after.
struct EntryTexts {
  std::string before, after;
  bool have_after = false;
};
Status pso_entry_texts(Object* doc, std::string_view element, EntryTexts* texts);

// The style element name of a node (its own, else the contents default).
std::string_view pso_node_style(const ContentsNode& node);
