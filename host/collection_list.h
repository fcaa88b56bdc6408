// COLLECTION.LIST: lines of a listing with nesting, as diagnostic dumps write
// them. `add` (164) takes a text item and an int32 control item, or a control
// item alone (a text alone is a complete line):
//   -2  the text is a complete line;
//   -5  the text is one fragment of a line that continues;
//   -3  open a nesting level (the following lines belong to the line above);
//   -4  close the nesting level.
// Any other control answers 0x80008015. The list keeps its own copies of the
// texts, in its object's pool.
#pragma once
#include <string>
#include <vector>

#include "host/classes.h"
#include "host/status.h"

namespace listctl {
constexpr int32_t line = -2;
constexpr int32_t open_level = -3;
constexpr int32_t close_level = -4;
constexpr int32_t fragment = -5;
}  // namespace listctl

Status collection_list_setup(ClassRequest* request);  // COLLECTION.LIST

// The list rendered as text lines: two blanks of indentation per open level;
// the fragments of a line and the text that completes it joined by one blank.
// Fragments not completed by a line form a line of their own at the end.
// st::bad_item when the object is no list.
Status collection_list_lines(Object* list, std::vector<std::string>* lines);
