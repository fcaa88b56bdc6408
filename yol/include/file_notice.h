// The results-window notice that announces an output file (opened, then
// finished): the output manager's record, also built by printer set-ups. The
// results window reads it and passes it on to remote clients, so its bytes are
// fixed: zero-filled; int32 total size (path length + 49) at 0, int32 kind at
// 32 (527 the file was given as a path, 526 as a fileref, 0 otherwise), int32
// path length at 40, the path from 44. Integers are in the machine's order.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "yol/include/results_message.h"

#include "host/core/narrowing.h"

namespace filenotice {
constexpr int32_t message_class = 8;
constexpr int32_t opened = 16;    // action: the file was opened
constexpr int32_t finished = 32;  // action: the file is complete
constexpr int32_t postscript = 128;
constexpr int32_t pdf = 512;
constexpr int32_t pcl = 4096;
constexpr int32_t binary = 0x20000000;  // flag on the PDF and PCL kinds
constexpr int32_t by_fileref = 526;
constexpr int32_t by_path = 527;
constexpr int32_t kSizeOffset = 0;
constexpr int32_t kKindOffset = 32;
constexpr int32_t kLengthOffset = 40;
constexpr int32_t kPathOffset = 44;
constexpr int32_t kOverhead = 49;
}  // namespace filenotice

inline std::vector<uint8_t> file_notice_build(int32_t kind, std::string_view path) {
  const auto length = size32(path.size());
  std::vector<uint8_t> block(static_cast<size_t>(length + filenotice::kOverhead), 0);
  const int32_t size = length + filenotice::kOverhead;
  std::memcpy(block.data() + filenotice::kSizeOffset, &size, 4);
  std::memcpy(block.data() + filenotice::kKindOffset, &kind, 4);
  std::memcpy(block.data() + filenotice::kLengthOffset, &length, 4);
  if (length) std::memcpy(block.data() + filenotice::kPathOffset, path.data(), path.size());
  return block;
}

// Reads a notice back; false when the record is shorter than its words say.
inline bool file_notice_read(const std::vector<uint8_t>& block, int32_t* kind, std::string* path) {
  if (block.size() < static_cast<size_t>(filenotice::kOverhead)) return false;
  int32_t size = 0, length = 0;
  std::memcpy(&size, block.data() + filenotice::kSizeOffset, 4);
  std::memcpy(kind, block.data() + filenotice::kKindOffset, 4);
  std::memcpy(&length, block.data() + filenotice::kLengthOffset, 4);
  if (length < 0 || size != length + filenotice::kOverhead || static_cast<size_t>(size) > block.size()) return false;
  path->assign(reinterpret_cast<const char*>(block.data()) + filenotice::kPathOffset, static_cast<size_t>(length));
  return true;
}

// The HTML destination's notices: one file (body 1, contents 2, pages 3, frame
// 4) sent with the header {8, 8, 16 opened | 32 closed}, and one comment line
// with the header {8, 8, 256} (a mark to listeners). Every integer is in the
// machine's order: int32 total length (name + URL + 26), kind, name kind (527,
// 526, 1866), 0, name length + 1, then the name and a NUL, the URL and a NUL,
// and 4 zero bytes; a line is int32 total length (text + 17), 0, 0, the text,
// a NUL and 4 zero bytes.
namespace htmlnotice {
constexpr int32_t message_class = 8;
constexpr int32_t message_kind = 8;
constexpr int32_t opened = 16;
constexpr int32_t closed = 32;
constexpr int32_t text_line = 256;
constexpr int32_t kFileOverhead = 26;
constexpr int32_t kLineOverhead = 17;

inline void put32(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(u >> shift));
}
// The same in the machine's order (the markup destination's notices).
inline void put32_native(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) {
    const int shift = std::endian::native == std::endian::little ? 8 * i : 24 - 8 * i;
    out.push_back(static_cast<uint8_t>(u >> shift));
  }
}
inline void put_text(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}
}  // namespace htmlnotice

// The file and line records of the HTML and markup destinations: one layout
// (resmsg::file and resmsg::line). The padding counted in the total length is
// written, as zeros.
inline std::vector<uint8_t> text_file_notice_build(int32_t kind, int32_t name_kind, std::string_view name,
                                                   std::string_view url, bool native) {
  auto put = native ? htmlnotice::put32_native : htmlnotice::put32;
  std::vector<uint8_t> out;
  put(out, size32(name.size() + url.size()) + htmlnotice::kFileOverhead);
  put(out, kind);
  put(out, name_kind);
  put(out, 0);
  put(out, size32(name.size()) + 1);
  htmlnotice::put_text(out, name);
  htmlnotice::put_text(out, url);
  out.insert(out.end(), 4, 0);
  return out;
}
inline std::vector<uint8_t> text_line_notice_build(int32_t second, std::string_view text, bool native) {
  auto put = native ? htmlnotice::put32_native : htmlnotice::put32;
  std::vector<uint8_t> out;
  put(out, size32(text.size()) + htmlnotice::kLineOverhead);
  put(out, second);
  put(out, 0);
  htmlnotice::put_text(out, text);
  out.insert(out.end(), 4, 0);
  return out;
}

inline std::vector<uint8_t> html_file_notice_build(int32_t kind, int32_t name_kind, std::string_view name,
                                                   std::string_view url) {
  return text_file_notice_build(kind, name_kind, name, url, true);
}

inline std::vector<uint8_t> html_line_notice_build(std::string_view text) {
  return text_line_notice_build(0, text, true);
}

// What listeners read is what is written.
static_assert(filenotice::kKindOffset == resmsg::print_file::stream && filenotice::kPathOffset == resmsg::print_file::path &&
              filenotice::kLengthOffset == resmsg::print_file::length);
static_assert(htmlnotice::message_kind == resmsg::html && htmlnotice::opened == resmsg::file_open &&
              htmlnotice::closed == resmsg::file_close && htmlnotice::text_line == resmsg::mark);
static_assert(filenotice::by_path == resmsg::by_path && filenotice::by_fileref == resmsg::by_fileref &&
              filenotice::binary == resmsg::binary_flag && filenotice::opened == resmsg::file_open &&
              filenotice::finished == resmsg::file_close);
