// The records of the results-window messages (class 8) as a listener reads
// them: one definition per kind and sub-kind, shared by every writer (the
// server's results notices, the HTML, markup, RTF and printer destinations'
// file notices) and by the remote event component's decoder. Integers are in
// the machine's order; texts are zero-terminated, at a text area plus a
// 32-bit offset, or at a fixed place. A listener never reads past a record's
// length.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

namespace resmsg {
constexpr int64_t message_class = 8;

// Kinds.
constexpr int64_t directory = 1;
constexpr int64_t output = 2;
constexpr int64_t html = 8;
constexpr int64_t document = 16;  // document-store changes
constexpr int64_t rtf = 64;
constexpr int64_t postscript = 128;
constexpr int64_t xml = 256;
constexpr int64_t pdf = 512;
constexpr int64_t latex = 1024;
constexpr int64_t pcl = 4096;
constexpr int64_t csv = 0x4000;
constexpr int64_t er = 0x8000;
constexpr int64_t wml = 0x10000;

// The messenger's flag that a printer's binary files (PDF, PCL) carry on their kind.
constexpr int64_t binary_flag = 0x20000000;

// Sub-kinds.
constexpr int64_t opened = 1;        // a directory or output object
constexpr int64_t closed = 32;       // a directory, or a file (file_close)
constexpr int64_t file_open = 16;
constexpr int64_t file_close = 32;
constexpr int64_t anchor = 64;       // also a file reported by the server
constexpr int64_t mark = 256;        // a comment line of an HTML file
constexpr int64_t text_line = 2048;  // a text line of an HTML file

// An anchor that file-event listeners receive carries this flag.
constexpr int64_t anchor_flag = 2;

// Stream codes of a file's name.
constexpr int32_t by_path = 527;
constexpr int32_t by_fileref = 526;
constexpr int32_t by_catalog = 1866;

// Kind 1: 64-bit id and parent id; name and label at the text area plus their offsets.
namespace dir {
constexpr int32_t id = 0x10, parent = 0x18, name_at = 0x34, label_at = 0x3c, texts = 0x44;
}
// Kind 2, sub-kind 1: an output object of a directory.
namespace out {
constexpr int32_t dir = 0x18, name_at = 0x20, label_at = 0x24, view_at = 0x28, template_at = 0x2c, texts = 0x30;
}
// Kinds 8 and the markup kinds, sub-kinds 16 and 32: one file. The file
// kind (1 body, 2 contents, 3 pages, 4 frame) at 0x04, the stream code of
// its name at 0x08; path and URL at the text area plus their offsets.
namespace file {
constexpr int32_t total = 0x00, file_kind = 0x04, stream = 0x08, path_at = 0x0c, url_at = 0x10, texts = 0x14;
}
// Kinds 8 and the markup kinds, sub-kind 64: an anchor (or a reported file).
namespace anchor_rec {
constexpr int32_t flags = 0x10, dir = 0x18, ref_at = 0x20, label_at = 0x24, texts = 0x28;
}
// Kind 8, sub-kinds 256 and 2048: one line of text.
namespace line {
constexpr int32_t text_at = 0x08, texts = 0x0c;
}
// Kind 64, sub-kinds 16 and 32: stream code, and the path at a fixed place.
namespace rtf_file {
constexpr int32_t total = 0x00, counted = 0x04, stream = 0x20, path = 0x30;
}
// Kind 64, sub-kind 64.
namespace rtf_anchor {
constexpr int32_t flags = 0x10, dir = 0x18, label_at = 0x28, ref_at = 0x2c, texts = 0x30;
}
// Kinds 128, 512, 4096, sub-kinds 16 and 32.
namespace print_file {
constexpr int32_t total = 0x00, stream = 0x20, length = 0x28, path = 0x2c;
}
// Kinds 128, 512, 4096, sub-kind 64: the reference at the text area, the label at its offset.
namespace print_anchor {
constexpr int32_t flags = 0x10, dir = 0x18, label_at = 0x28, texts = 0x2c;
}

// Reads a record's words and texts within its length.
class Reader {
 public:
  Reader(const uint8_t* record, int32_t length) : r_(record), n_(record && length > 0 ? length : 0) {}
  bool i32(int32_t at, int32_t* out) const { return get(at, out); }
  bool i64(int32_t at, int64_t* out) const { return get(at, out); }
  // The text that starts at `at` and ends at a NUL inside the record.
  bool text(int64_t at, std::string_view* out) const {
    if (at < 0 || at >= n_) return false;
    const void* end = std::memchr(r_ + at, 0, static_cast<size_t>(n_ - at));
    if (!end) return false;
    *out = std::string_view(reinterpret_cast<const char*>(r_ + at),
                            static_cast<size_t>(static_cast<const uint8_t*>(end) - (r_ + at)));
    return true;
  }
  // The text at a text area plus the 32-bit offset stored at `offset_at`.
  bool text_at(int32_t area, int32_t offset_at, std::string_view* out) const {
    int32_t offset = 0;
    return i32(offset_at, &offset) && offset >= 0 && text(int64_t{area} + offset, out);
  }

 private:
  template <typename T>
  bool get(int32_t at, T* out) const {
    if (at < 0 || int64_t{at} + int64_t(sizeof(T)) > n_) return false;
    std::memcpy(out, r_ + at, sizeof(T));
    return true;
  }
  const uint8_t* r_;
  int64_t n_;
};
}  // namespace resmsg
