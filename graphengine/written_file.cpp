/*
 * Owns one stdio stream and folds write and close errors into a single result.
 */
#include "graphengine/written_file.h"

namespace graph_engine {

WrittenFile::~WrittenFile() {
  if (file_) std::fclose(file_);
}

bool WrittenFile::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

bool WrittenFile::close() {
  if (!file_) return true;
  // Asked first, because fclose destroys the stream and its error flag.
  const bool ok = !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && closed;
}

}  // namespace graph_engine
