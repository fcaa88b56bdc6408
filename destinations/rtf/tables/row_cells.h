// The cells of the row being written. An RTF row states its cells' right
// edges before their contents, so a row's cell texts (already RTF) wait
// here until the row ends; one row at a time, never the table.
#pragma once
#include <string>
#include <vector>

#include "host/classes.h"

struct RtfRowCells {
  std::vector<std::string> cells;
};

// The definition of the blank row a row's control character asks for before
// it (a digit d: 50 times d twips high; "B": 80), or "" for none.
std::string rtf_spacer_definition(char control);

// The paragraph words of a cell's style: its alignment ("D", a decimal
// column, right in a head cell and left in the body), bold from a weight
// above 3, italic.
std::string rtf_cell_words(const AttributeItem* style, bool head);

// A link given inside a cell: the cell's text is written as the link's
// display text when the cell ends.
struct RtfCellLink {
  Object* cell = nullptr;
  std::string target;
  bool no_base = false;
};
