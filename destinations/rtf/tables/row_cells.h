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

// A link given inside a cell: the cell's text is written as the link's
// display text when the cell ends.
struct RtfCellLink {
  Object* cell = nullptr;
  std::string target;
  bool no_base = false;
};
