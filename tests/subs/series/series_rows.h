// Reads the rows of one kind from tests/subs/references/series.tsv; the word
// nan stands for a missing value.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/parsing/expressions.h"

namespace series_rows {

inline std::vector<std::vector<double>> read(const std::string& kind) {
  std::ifstream in(std::string(YOL_SOURCE_DIR) + "/tests/subs/references/series.tsv");
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    if (!(fields >> word) || word != kind) continue;
    std::vector<double> row;
    while (fields >> word) row.push_back(word == "nan" ? expr_missing() : std::stod(word));
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<double> series(const std::string& kind) { return read(kind).at(0); }

}  // namespace series_rows
