// The pack codec: the one encoder and decoder of records laid out by a pack
// format, used by the item store (xyswrit, xysread; see host/stores/itemstore.h, "Pack
// codes") and by the tagged streams' writer. Values are big-endian, each at the
// next multiple of its size counted from the member's first byte, padding zero.
// Failures answer the item store's statuses; other callers map them to their own.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/core/byte_sink.h"
#include "host/core/status.h"

namespace pack {
// Where xysread takes a member's bytes from: the member as a whole, or piece
// by piece as it is read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Number of bytes in the member.
  virtual int64_t size() const = 0;
  // Copies count bytes from offset at (inside the member) to out.
  virtual Status copy(int64_t at, size_t count, uint8_t* out) = 0;
};

// True when every group of the format is known (codes s i l L d c b S, "*" or a
// number from 1 to 16777216 before a code, blanks between groups) and there is
// at least one.
bool valid(const char* format);

// The limit of a sink without one: the sink's size is then never asked for,
// each value goes with its padding in one append_aligned.
constexpr int64_t kUnlimited = INT64_MAX;

// Appends the values of a valid format to sink, aligned from sink.size(). A
// group that would end past limit answers is_st::too_long, a negative count or
// a missing pointer is_st::bad_request, a refused append the sink's status.
// The groups before a failed one stay in the sink; of the failed one, at most
// what the sink took before it refused.
Status append(ByteSink& sink, int64_t limit, const char* format, va_list* args);
// One value already big-endian (size 1, 2, 4 or 8), with its padding, in one append_aligned.
Status append_value(ByteSink& sink, int64_t limit, const void* big_endian_value, int32_t size);
// count values of a code, in this machine's order at values. counted: an int32
// count, 4-aligned, then at once the values; otherwise the values, the first
// aligned to its size (and so every other).
Status append_array(ByteSink& sink, int64_t limit, char code, bool counted, const void* values,
                    int32_t count);

// Reads the values of a valid format from *position on; see xysread for the
// end of the member and short reads. A source that fails answers its status.
Status read(ByteSource& member, size_t* position, const char* format, va_list* args);
Status read(const std::vector<uint8_t>& member, size_t* position, const char* format, va_list* args);
}  // namespace pack
