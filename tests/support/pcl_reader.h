// A reader of the PCL 5 the PCL device writes, for tests: no PCL interpreter
// is packaged for this system, so the pages are decoded here. It follows the
// escape-sequence grammar (ESC, a parameterised byte, a group byte, then
// values each ended by a parameter letter, lower case when another follows),
// keeps the raster settings, decodes rows of compression modes 0 and 2 and
// ends a page at each form feed. Anything it does not know is an error.
#pragma once
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct PclBitmap {
  int32_t width = 0, height = 0;  // pixels
  int32_t resolution = 0;
  int32_t paper = -1, orientation = -1;
  std::vector<uint8_t> black;     // one byte a pixel: 1 black
  int32_t ink() const {
    int32_t n = 0;
    for (uint8_t b : black) n += b;
    return n;
  }
};

struct PclJob {
  std::vector<PclBitmap> pages;
  int32_t resets = 0;
  std::string pass_through;  // bytes outside any command
  std::string error;
};

// Unpacks a row compressed as TIFF run lengths (mode 2); false on a run that
// reaches past the data.
inline bool pcl_unpack_row(const std::string& data, std::vector<uint8_t>* out) {
  out->clear();
  for (size_t i = 0; i < data.size();) {
    const auto control = static_cast<int8_t>(data[i++]);
    if (control >= 0) {
      const size_t n = static_cast<size_t>(control) + 1;
      if (i + n > data.size()) return false;
      out->insert(out->end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    } else if (control != -128) {
      if (i >= data.size()) return false;
      out->insert(out->end(), static_cast<size_t>(1 - control), static_cast<uint8_t>(data[i++]));
    }
  }
  return true;
}

class PclReader {
 public:
  PclJob read(const std::string& bytes) {
    bytes_ = &bytes;
    at_ = 0;
    while (at_ < bytes.size() && job_.error.empty()) step();
    if (job_.error.empty() && page_open_) job_.error = "the job ends inside a page";
    return job_;
  }

 private:
  void step() {
    const char c = (*bytes_)[at_++];
    if (c == '\f') return end_page();
    if (c != '\x1b') {
      job_.pass_through += c;
      return;
    }
    if (at_ >= bytes_->size()) return fail("ESC at the end");
    const char p = (*bytes_)[at_++];
    if (p == 'E') {
      ++job_.resets;
      return;
    }
    if (p < 0x21 || p > 0x2F || at_ >= bytes_->size()) return fail("not a parameterised command");
    const char group = (*bytes_)[at_++];
    for (;;) {
      std::string number;
      while (at_ < bytes_->size() && (std::isdigit(static_cast<unsigned char>((*bytes_)[at_])) || (*bytes_)[at_] == '-'))
        number += (*bytes_)[at_++];
      if (at_ >= bytes_->size()) return fail("a command without its letter");
      const char letter = (*bytes_)[at_++];
      const int32_t value = number.empty() ? 0 : std::stoi(number);
      command(p, group, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))), value);
      if (!job_.error.empty() || std::isupper(static_cast<unsigned char>(letter))) return;
    }
  }

  void command(char p, char group, char letter, int32_t value) {
    const std::string key{p, group, letter};
    if (key == "&lA") page_.paper = value;
    else if (key == "&lO") page_.orientation = value;
    else if (key == "&lE" || key == "*px" || key == "*pY" || key == "*pX" || key == "*py") {
    } else if (key == "*tR") page_.resolution = value;
    else if (key == "*rS") page_.width = value;
    else if (key == "*rT") page_.height = value;
    else if (key == "*rA") start_raster();
    else if (key == "*bM") mode_ = value;
    else if (key == "*bW") row(value);
    else if (key == "*rB" || key == "*rC") raster_ = false;
    else fail("unknown command " + key);
  }

  void start_raster() {
    if (page_.width <= 0 || page_.height <= 0) return fail("raster without its size");
    raster_ = page_open_ = true;
    rows_ = 0;
    page_.black.assign(static_cast<size_t>(page_.width) * page_.height, 0);
  }

  void row(int32_t length) {
    if (!raster_ || length < 0 || at_ + static_cast<size_t>(length) > bytes_->size()) return fail("a bad row");
    const std::string data = bytes_->substr(at_, static_cast<size_t>(length));
    at_ += static_cast<size_t>(length);
    std::vector<uint8_t> bits;
    if (mode_ == 2) {
      if (!pcl_unpack_row(data, &bits)) return fail("a bad packed row");
    } else if (mode_ == 0) {
      bits.assign(data.begin(), data.end());
    } else {
      return fail("compression mode " + std::to_string(mode_));
    }
    if (rows_ >= page_.height) return fail("more rows than the raster's height");
    if (bits.size() > static_cast<size_t>((page_.width + 7) / 8)) return fail("a row wider than the raster");
    for (size_t x = 0; x < bits.size() * 8 && x < static_cast<size_t>(page_.width); ++x)
      page_.black[static_cast<size_t>(rows_) * page_.width + x] = (bits[x / 8] >> (7 - x % 8)) & 1;
    ++rows_;
  }

  void end_page() {
    if (!page_open_) return fail("a form feed without a page");
    job_.pages.push_back(page_);
    page_open_ = raster_ = false;
  }

  void fail(const std::string& why) { job_.error = why + " at byte " + std::to_string(at_); }

  const std::string* bytes_ = nullptr;
  size_t at_ = 0;
  PclJob job_;
  PclBitmap page_;
  bool page_open_ = false, raster_ = false;
  int32_t mode_ = 0, rows_ = 0;
};

}  // namespace testing_support
