// The rows of the data section as the first pass read them, kept for the
// drawing pass in a temporary file of their parsed values, so the
// description is parsed once: reading the values back costs a copy, where a
// second parse of the XML text costs as much as the first. Memory stays one
// buffer, whatever the count of rows; the file is gone when the spool is.
#pragma once
#include <cstdio>
#include <vector>

#include "graphengine/data_stream.h"

namespace graph_engine {

class RowSpool {
 public:
  RowSpool();
  ~RowSpool();
  RowSpool(const RowSpool&) = delete;
  RowSpool& operator=(const RowSpool&) = delete;

  // Keeps one row. Once a write has failed (no temporary file, a full disk)
  // nothing more is kept and usable() answers false.
  void add(const Row& row);
  // Whether every row added so far is kept: the rows can be replayed.
  bool usable() const { return file_ != nullptr && !failed_; }
  // Calls `fn` with each kept row, in the order added, each row of `width`
  // values. False when the file could not be read back whole.
  bool replay(size_t width, const DataStream::RowFn& fn);

 private:
  void put(const void* bytes, size_t n);
  bool flush();
  bool take(void* bytes, size_t n);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::vector<char> buffer_;
  size_t used_ = 0;   // bytes of buffer_ filled (writing) or held (reading)
  size_t taken_ = 0;  // bytes of buffer_ already handed out (reading)
};

}  // namespace graph_engine
