// Where each line of a program starts, built once per program, so that the
// line of any offset is found by a binary search and not by counting from the
// start. Lines are counted in 64 bits: a position word holds only so many.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class LineIndex {
 public:
  explicit LineIndex(std::string_view program);
  // The line (from 1) that holds the byte at `offset`.
  int64_t line_of(size_t offset) const;

 private:
  std::vector<size_t> starts_;
};
