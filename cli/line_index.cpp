/*
 * Records where each line starts and counts the starts at or before an offset; a newline belongs
 * to the line it ends.
 */
#include "cli/line_index.h"

#include <algorithm>

LineIndex::LineIndex(std::string_view program) {
  starts_.push_back(0);
  for (size_t i = 0; i < program.size(); ++i)
    if (program[i] == '\n') starts_.push_back(i + 1);
}

int64_t LineIndex::line_of(size_t offset) const {
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<int64_t>(after - starts_.begin());
}
