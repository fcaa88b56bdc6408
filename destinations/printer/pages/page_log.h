// The page-count recorder's log: when asked for, one line per drawing call
// the recorder takes, between a first and a last line of its own, in a file
// of its own name in the run's WORK library (never over a file the user
// keeps). Lines are cut at 1,000 characters.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/core/status.h"

class PageLog {
 public:
  PageLog() = default;
  PageLog(const PageLog&) = delete;
  PageLog& operator=(const PageLog&) = delete;
  ~PageLog() { close(); }

  static constexpr const char* kFirstLine = "*** STARTING OUTPUT ***";
  static constexpr const char* kLastLine = "*** LOG TERMINATED ***";

  // Makes a new file of its own name in `directory` and writes the first
  // line; a directory that cannot take it answers workst::io_error.
  Status open(const std::string& directory);
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The line of a recorded operation (page_records.h) with its fields.
  void call(uint8_t op, const int32_t* fields);
  // The line of a text drawn at (x, y).
  void text(int32_t x, int32_t y, std::string_view bytes);
  // Writes the last line and closes; nothing when the log is not open.
  void close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};
