// The host's global control anchor: what modules read from it directly.
#pragma once
#include <cstdint>

struct Pool;
struct Task;

namespace charclass {
constexpr uint8_t upper = 0x01;
constexpr uint8_t lower = 0x02;
constexpr uint8_t digit = 0x04;
constexpr uint8_t blank = 0x08;
constexpr uint8_t word_end = 0x10;
}  // namespace charclass

// Classes of an encoding record's mode (its low byte): 0 a single-byte set,
// 1 to 4 the double-byte sets, 5 UTF-8. Any class but 0 is multi-byte mode.
namespace encclass {
constexpr uint32_t single_byte = 0;
constexpr uint32_t utf8 = 5;
inline bool double_byte(uint32_t mode) { return (mode & 0xFF) >= 1 && (mode & 0xFF) <= 4; }
}  // namespace encclass

struct EncodingRecord {
  uint32_t mode;  // low byte: the class above; nonzero is multi-byte mode
  int32_t kind;   // encoding kind (wztxdyol)
};

struct GlobalAnchor {
  void* vectors;                     // exported service vectors (see host/vectors.h)
  const uint8_t* upper;              // upper-case table, 256 bytes
  const uint8_t* lower;              // lower-case table, 256 bytes
  const uint8_t* char_class;         // character classes, 256 bytes
  Pool* global_pool;                 // the global allocator
  EncodingRecord* encoding;
  const uint8_t* const* translation; // 7 entries; the five numbered tables are entries 2..6
  Task* preferred_task;              // used instead of the current task when set
  void* kernel;                      // kernel handle copied by every module
};

GlobalAnchor* host_anchor();
// The loader anchor of one loaded module.
struct LoaderAnchor {
  const char* module;
};
