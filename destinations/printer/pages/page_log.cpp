// The page-count recorder's log (page_log.h).
#include "destinations/printer/pages/page_log.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

#include "destinations/printer/pages/page_records.h"
#include "host/graphics/work_file.h"

namespace {
// Writes the recorder's drawing calls as readable text. open() makes the file and its first line,
// call() and text() choose the wording and pass it to line(), and close() ends the file with the
// last line. While no file is open, writing does nothing, so callers need not ask first.
constexpr size_t kLineRoom = 1000;
constexpr char kNamePattern[] = "/pgof-XXXXXX.log";
constexpr int kSuffixLength = 4;
}  // namespace

Status PageLog::open(const std::string& directory) {
  // A log still open gets its last line before the new file replaces it.
  close();
  if (directory.empty()) return workst::io_error;
  std::string pattern = directory + kNamePattern;
  // mkstemps fills in the six X's and creates the file; the suffix length 4 covers ".log", which
  // stays as it is.
  const int fd = mkstemps(pattern.data(), kSuffixLength);
  if (fd < 0) return workst::io_error;
  file_ = fdopen(fd, "w");
  if (!file_) {
    ::close(fd);
    // Without a stream nothing else would close the descriptor or remove the empty file.
    std::remove(pattern.c_str());
    return workst::io_error;
  }
  path_ = pattern;
  std::fprintf(file_, "%s\n", kFirstLine);
  return 0;
}

void PageLog::line(const char* format, ...) {
  if (!file_) return;
  char text[kLineRoom + 1];
  va_list args;
  va_start(args, format);
  // vsnprintf stops at the buffer's size: a text of 1,200 characters leaves 1,000 and the
  // terminator.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(file_, "%s\n", text);
}

void PageLog::close() {
  if (!file_) return;
  std::fprintf(file_, "%s\n", kLastLine);
  std::fclose(file_);
  file_ = nullptr;
}

void PageLog::call(uint8_t op, const int32_t* f) {
  if (!file_) return;
  switch (op) {
    case pgop::orgn: return line("Change origin to %d, %d", f[0], f[1]);
    case pgop::eras: return line("Erase page");
    case pgop::flsh: return line("Flush easel");
    case pgop::back: return line("Set background to %d", f[0]);
    case pgop::sclr: return line("set foreground color to %d", f[0]);
    case pgop::mode: return line("Set drawing mode to %d", f[0]);
    case pgop::styl: return line("Set line style");
    case pgop::font: return line("Select font %d", f[0]);
    case pgop::dot: return line("Draw dot at %d,%d", f[0], f[1]);
    case pgop::move: return line("Move to %d,%d", f[0], f[1]);
    case pgop::draw: return line("Draw to %d,%d", f[0], f[1]);
    case pgop::line: return line("Draw line from %d,%d to %d,%d", f[0], f[1], f[2], f[3]);
    case pgop::rect: return line("Draw rectangle from %d,%d of size %dx%d filled %d", f[0], f[1], f[2], f[3], f[4]);
    case pgop::arc:
      return line("Draw arc at %d,%d of ellipse sized %dx%d from %d to %d, ray=%d", f[0], f[1], f[2], f[3], f[4], f[5],
                  f[6]);
    case pgop::pie:
      return line("Draw pie slice at %d,%d of ellipse sized %dx%d from %d to %d", f[0], f[1], f[2], f[3], f[4], f[5]);
    case pgop::wime: return line("Write image %d", f[0]);
    default: return line("Operation %d", op);
  }
}

void PageLog::text(int32_t x, int32_t y, std::string_view bytes) {
  // At most 500 bytes are shown, which leaves room in the line for the coordinates behind them.
  const int shown = static_cast<int>(std::min<size_t>(bytes.size(), kLineRoom / 2));
  line("Write string \"%.*s\" at %d,%d", shown, bytes.data(), x, y);
}
