// The cells of the row being written. An RTF row states its cells' right
// edges before their contents, so a row's cell texts (already RTF) wait
// here until the row ends; one row at a time, never the table.
#pragma once
#include <string>
#include <vector>

struct RtfRowCells {
  std::vector<std::string> cells;
};
