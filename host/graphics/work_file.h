// A host work file: a temporary file with no name (unlinked from the start),
// written record by record, rewound and read back by the same process. It
// goes when it is closed or the process ends.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "host/core/status.h"

namespace workst {
constexpr Status end_of_file = st::make(0x80000801u);
constexpr Status io_error = st::make(0x80000802u);
}  // namespace workst

class WorkFile {
 public:
  WorkFile() = default;
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile();

  // Opens the file (empty); a failure answers workst::io_error.
  Status open();
  bool is_open() const { return file_ != nullptr; }
  Status write(const void* bytes, size_t length);
  // Writes a 32-bit length and then the bytes.
  Status write_piece(const std::string& bytes);
  Status rewind();
  // Moves to `offset` bytes from the start, for reading or writing.
  Status seek(int64_t offset);
  // Reads exactly `length` bytes; workst::end_of_file at the end.
  Status read(void* bytes, size_t length);
  Status read_piece(std::string* bytes);
  void close();

 private:
  // Whether the file is open, its buffer given to it first if it has none.
  bool ready();

  static constexpr size_t kBufferSize = size_t{64} * 1024;
  // The file's stdio buffer: made at the first use of a file, kept for later
  // ones (the destructor closes the file before the buffer goes).
  std::unique_ptr<char[]> buffer_;
  std::FILE* file_ = nullptr;
  bool buffered_ = false;  // the open file has been given buffer_
};
