// Reads the rows of one kind from a committed reference table of tests/subs/references/.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace table_rows {

// Each row of `kind` as its numbers (the kind word dropped).
inline std::vector<std::vector<double>> read(const std::string& table, const std::string& kind) {
  std::ifstream in(std::string(YOL_SOURCE_DIR) + "/tests/subs/references/" + table);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    if (!(fields >> word) || word != kind) continue;
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace table_rows
