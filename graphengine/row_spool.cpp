/*
 * Writes each value as a flat record (missing flag, number, text length, text bytes) through one
 * buffer into a temporary file, and reads the records back in the same order. The same buffer
 * serves both directions, so all rows must be added before `replay` starts. No row boundaries are
 * stored: `replay` relies on being given the width the rows were added with.
 */
#include "graphengine/row_spool.h"

#include <cstdint>
#include <cstring>

namespace graph_engine {
namespace {
constexpr size_t kBuffer = 1 << 20;
}

// tmpfile() makes the file with a name no one else holds and unlinks it at
// once: no other process can open it, and it goes when it is closed.
RowSpool::RowSpool() : file_(std::tmpfile()), buffer_(kBuffer) {}

RowSpool::~RowSpool() {
  if (file_) std::fclose(file_);
}

// Copies in pieces, so a value may straddle two buffers or be larger than one.
void RowSpool::put(const void* bytes, size_t n) {
  const char* from = static_cast<const char*>(bytes);
  while (n > 0) {
    if (used_ == buffer_.size() && !flush()) return;
    const size_t part = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, from, part);
    used_ += part, from += part, n -= part;
  }
}

bool RowSpool::flush() {
  if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) failed_ = true;
  // The buffer is emptied even after a failed write; `failed_` then keeps the rows from being
  // replayed.
  used_ = 0;
  return !failed_;
}

void RowSpool::add(const Row& row) {
  if (!usable()) return;
  for (const Value& v : row) {
    const uint8_t missing = v.missing ? 1 : 0;
    const uint32_t length = static_cast<uint32_t>(v.text.size());
    const size_t whole = sizeof missing + sizeof v.number + sizeof length + length;
    if (buffer_.size() - used_ >= whole) {  // the usual case: one value fits whole
      char* at = buffer_.data() + used_;
      std::memcpy(at, &missing, sizeof missing);
      std::memcpy(at + sizeof missing, &v.number, sizeof v.number);
      std::memcpy(at + sizeof missing + sizeof v.number, &length, sizeof length);
      std::memcpy(at + sizeof missing + sizeof v.number + sizeof length, v.text.data(), length);
      used_ += whole;
      continue;
    }
    put(&missing, sizeof missing);
    put(&v.number, sizeof v.number);
    put(&length, sizeof length);
    put(v.text.data(), length);
  }
}

bool RowSpool::take(void* bytes, size_t n) {
  char* to = static_cast<char*>(bytes);
  while (n > 0) {
    if (taken_ == used_) {
      used_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      taken_ = 0;
      // Nothing read means the end of the file or an error; the caller tells them apart.
      if (used_ == 0) return false;
    }
    const size_t part = std::min(n, used_ - taken_);
    std::memcpy(to, buffer_.data() + taken_, part);
    taken_ += part, to += part, n -= part;
  }
  return true;
}

bool RowSpool::replay(size_t width, const DataStream::RowFn& fn) {
  // The stream must be flushed and repositioned between writing and reading.
  if (!usable() || !flush() || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
  // With no values to read, the loop below would never meet the end of the file and would call
  // `fn` forever.
  if (width == 0) return true;  // no variables: no row was kept
  used_ = taken_ = 0;
  // One Row is reused for all calls, so `fn` must copy what it wants to keep.
  Row row(width);
  for (;;) {
    for (size_t k = 0; k < width; ++k) {
      Value& v = row[k];
      uint8_t missing = 0;
      uint32_t length = 0;
      constexpr size_t head = sizeof missing + sizeof v.number + sizeof length;
      if (used_ - taken_ >= head) {  // the usual case: the value's head is in the buffer
        const char* at = buffer_.data() + taken_;
        std::memcpy(&missing, at, sizeof missing);
        std::memcpy(&v.number, at + sizeof missing, sizeof v.number);
        std::memcpy(&length, at + sizeof missing + sizeof v.number, sizeof length);
        taken_ += head;
        v.missing = missing != 0;
        v.text.resize(length);
        if (!take(v.text.data(), length)) return false;
        continue;
      }
      // The end of the file is a success only before a row's first value; anywhere else the row
      // was cut short.
      if (!take(&missing, sizeof missing)) return k == 0 && std::feof(file_);
      if (!take(&v.number, sizeof v.number) || !take(&length, sizeof length)) return false;
      v.missing = missing != 0;
      v.text.resize(length);
      if (!take(v.text.data(), length)) return false;
    }
    fn(row);
  }
}

}  // namespace graph_engine
