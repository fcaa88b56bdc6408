// A file the engine writes beside its picture (the image map, the layout
// record): opened for writing, closed once, and only counted as written when
// neither a write nor the close failed.
#pragma once
#include <cstdio>
#include <string>

namespace graph_engine {

class WrittenFile {
 public:
  WrittenFile() = default;
  ~WrittenFile();
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;
  bool open(const std::string& path);
  // Null while the file is not open.
  std::FILE* get() const { return file_; }
  // True when every write and the close succeeded (or nothing was open).
  bool close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace graph_engine
