// The results-window notice that announces an output file (opened, then
// finished): the output manager's record, also built by printer set-ups. The
// results window reads it and passes it on to remote clients, so its bytes are
// fixed: zero-filled; int32 total size (path length + 49) at 0, int32 kind at
// 32 (527 the file was given as a path, 526 as a fileref, 0 otherwise), int32
// path length at 40, the path from 44. Integers are in the machine's order.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace filenotice {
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
  const auto length = static_cast<int32_t>(path.size());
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
