#include "host/core/narrowing.h"
#include "host/graphics/work_file.h"

WorkFile::~WorkFile() { close(); }

Status WorkFile::open() {
  close();
  file_ = std::tmpfile();
  if (!file_) return workst::io_error;
  buffered_ = false;
  return 0;
}

// Records are small and many: a buffer larger than stdio's default makes far
// fewer system calls when a body is written and read back. It is given at the
// file's first use (stdio takes one only before any), so that a file opened
// and never used, as by each of many destinations open at once, holds none.
bool WorkFile::ready() {
  if (!file_) return false;
  if (buffered_) return true;
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  buffered_ = true;
  return true;
}

Status WorkFile::write(const void* bytes, size_t length) {
  if (!ready()) return workst::io_error;
  if (length == 0) return 0;
  return std::fwrite(bytes, 1, length, file_) == length ? 0 : workst::io_error;
}

Status WorkFile::write_piece(const std::string& bytes) {
  if (bytes.size() > INT32_MAX) return st::bad_item;
  const auto n = size32(bytes.size());
  Status s = write(&n, sizeof n);
  return failed(s) ? s : write(bytes.data(), bytes.size());
}

Status WorkFile::rewind() {
  if (!ready()) return workst::io_error;
  return std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 ? 0 : workst::io_error;
}

Status WorkFile::seek(int64_t offset) {
  if (offset < 0 || !ready()) return workst::io_error;
  return std::fflush(file_) == 0 && fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : workst::io_error;
}

Status WorkFile::read(void* bytes, size_t length) {
  if (!ready()) return workst::io_error;
  if (length == 0) return 0;
  const size_t got = std::fread(bytes, 1, length, file_);
  if (got == length) return 0;
  return std::ferror(file_) ? workst::io_error : workst::end_of_file;
}

Status WorkFile::read_piece(std::string* bytes) {
  int32_t n = 0;
  Status s = read(&n, sizeof n);
  if (failed(s)) return s;
  if (n < 0) return workst::io_error;
  bytes->resize(static_cast<size_t>(n));
  return read(bytes->data(), bytes->size());
}

void WorkFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}
