#include "host/stores/pack.h"

#include <cstring>

#include "host/core/big_endian.h"
#include "host/stores/itemstore.h"

namespace pack {
namespace {
// Values of one repeated group that a format may ask for: more would only be
// a way to run past the caller's memory.
constexpr int64_t kMaxRepeat = int64_t{1} << 24;
// Arrays go out converted through a buffer of this size.
constexpr size_t kChunk = 512;

struct Group {
  enum Shape { single, counted, repeated } shape = single;
  char code = 0;
  int32_t size = 0;
  int64_t repeat = 1;
};

int32_t code_size(char code) {
  switch (code) {
    case 's': return 2;
    case 'i': return 4;
    case 'l': case 'L': case 'd': return 8;
    case 'c': case 'b': case 'S': return 1;
    default: return 0;
  }
}

// Takes the next group from *format; false at the end or for a group it does
// not know (*bad is then set).
bool next_group(const char** format, Group* g, bool* bad) {
  const char* p = *format;
  while (*p == ' ') ++p;
  *bad = false;
  if (!*p) return false;
  *g = Group{};
  if (*p == '*') {
    g->shape = Group::counted;
    ++p;
  } else if (*p >= '0' && *p <= '9') {
    g->shape = Group::repeated;
    int64_t n = 0;
    while (*p >= '0' && *p <= '9' && n <= kMaxRepeat) n = n * 10 + (*p++ - '0');
    g->repeat = n;
    if (n < 1 || n > kMaxRepeat) *bad = true;
  }
  g->code = *p;
  g->size = code_size(*p);
  if (g->size == 0) *bad = true;
  if (*p) ++p;
  *format = p;
  return !*bad;
}

// A format of one known code alone, the way values are mostly read and
// written one at a time: its group without the general parse.
bool single_value(const char* format, Group* g) {
  if (!format[0] || format[1]) return false;
  const int32_t size = code_size(format[0]);
  if (size == 0) return false;
  *g = Group{Group::single, format[0], size, 1};
  return true;
}

// Zero bytes that bring position to a multiple of size (a power of two).
size_t padding(uint64_t position, int32_t size) {
  return static_cast<size_t>(-position & (static_cast<uint64_t>(size) - 1));
}

// One value from the arguments, written big-endian at p.
void put_argument(uint8_t* p, char code, va_list* args) {
  switch (code) {
    case 's': be::store16(p, static_cast<uint16_t>(va_arg(*args, int))); break;
    case 'i': be::store32(p, static_cast<uint32_t>(va_arg(*args, int))); break;
    case 'l': case 'L': be::store64(p, static_cast<uint64_t>(va_arg(*args, int64_t))); break;
    case 'd': be::store_double(p, va_arg(*args, double)); break;
    default: *p = static_cast<uint8_t>(va_arg(*args, int)); break;
  }
}

// One value of size bytes from the caller's memory (this machine's order) at q.
void put_native(uint8_t* p, int32_t size, const uint8_t* q) {
  switch (size) {
    case 2: { uint16_t v; std::memcpy(&v, q, 2); be::store16(p, v); break; }
    case 4: { uint32_t v; std::memcpy(&v, q, 4); be::store32(p, v); break; }
    case 8: { uint64_t v; std::memcpy(&v, q, 8); be::store64(p, v); break; }
    default: *p = *q; break;
  }
}

void get_native(uint8_t* q, int32_t size, const uint8_t* p) {
  switch (size) {
    case 2: { uint16_t v = be::load16(p); std::memcpy(q, &v, 2); break; }
    case 4: { uint32_t v = be::load32(p); std::memcpy(q, &v, 4); break; }
    case 8: { uint64_t v = be::load64(p); std::memcpy(q, &v, 8); break; }
    default: *q = *p; break;
  }
}

// The padding, the count of a counted array and the values, in chunks: the
// padding goes with the first chunk, in one call of the sink.
Status put_array(ByteSink& sink, int32_t size, bool counted, const uint8_t* from, int32_t count) {
  uint8_t chunk[kChunk] = {};
  const int32_t alignment = counted ? 4 : size;
  size_t used = 0;
  if (counted) {
    be::store32(chunk, static_cast<uint32_t>(count));
    used = 4;
  }
  if (size == 1) {  // bytes have no order to change: they go as they are
    if (!counted) return sink.append_aligned(from, count > 0 ? static_cast<size_t>(count) : 0, alignment);
    Status s = sink.append_aligned(chunk, used, alignment);
    return s != 0 || count <= 0 ? s : sink.append(from, static_cast<size_t>(count));
  }
  bool first = true;
  auto flush = [&]() {
    const Status s = first ? sink.append_aligned(chunk, used, alignment) : sink.append(chunk, used);
    first = false;
    used = 0;
    return s;
  };
  for (int32_t i = 0; i < count; ++i) {
    if (used + static_cast<size_t>(size) > kChunk)
      if (Status s = flush(); s != 0) return s;
    put_native(chunk + used, size, from + static_cast<size_t>(i) * static_cast<size_t>(size));
    used += static_cast<size_t>(size);
  }
  return flush();
}

Status append_group(ByteSink& sink, int64_t limit, const Group& g, va_list* args) {
  if (g.shape == Group::single) {
    uint8_t value[8];
    put_argument(value, g.code, args);
    return append_value(sink, limit, value, g.size);
  }
  int32_t count = static_cast<int32_t>(g.repeat);
  if (g.shape == Group::counted) count = va_arg(*args, int32_t);
  const void* values = va_arg(*args, const void*);
  return append_array(sink, limit, g.code, g.shape == Group::counted, values, count);
}

// Zeroes the destination of a group that was not read.
void zero_group(const Group& g, va_list* args) {
  int64_t count = g.repeat;
  if (g.shape == Group::counted) count = va_arg(*args, int32_t);
  auto* to = static_cast<uint8_t*>(va_arg(*args, void*));
  if (to && count > 0) std::memset(to, 0, static_cast<size_t>(count * g.size));
}

Status read_group(ByteSource& m, size_t* position, const Group& g, va_list* args) {
  int64_t count = g.repeat;
  if (g.shape == Group::counted) {
    count = va_arg(*args, int32_t);
    if (count < 0) {
      va_arg(*args, void*);
      return is_st::bad_request;
    }
  }
  auto* to = static_cast<uint8_t*>(va_arg(*args, void*));
  // Counted elements follow at once; single and repeated values are aligned.
  const int64_t at = static_cast<int64_t>(*position + (g.shape == Group::counted ? 0 : padding(*position, g.size)));
  const int64_t bytes = count * g.size;
  if (!to || at > m.size() || m.size() - at < bytes) {
    if (to && bytes > 0) std::memset(to, 0, static_cast<size_t>(bytes));
    return to ? st::short_read : is_st::bad_request;
  }
  if (bytes > 0) {
    Status s = m.copy(at, static_cast<size_t>(bytes), to);
    if (s != 0) {
      std::memset(to, 0, static_cast<size_t>(bytes));
      return s;
    }
  }
  // The big-endian values, turned into this machine's order where they stand.
  if (g.size > 1)
    for (int64_t i = 0; i < count; ++i) get_native(to + i * g.size, g.size, to + i * g.size);
  *position = static_cast<size_t>(at + bytes);
  return 0;
}

// A member held whole in memory.
class VectorSource final : public ByteSource {
 public:
  explicit VectorSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  Status copy(int64_t at, size_t count, uint8_t* out) override {
    std::memcpy(out, bytes_.data() + at, count);
    return 0;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};
}  // namespace

bool valid(const char* format) {
  if (!format) return false;
  Group g;
  if (single_value(format, &g)) return true;
  bool bad = false;
  int groups = 0;
  while (next_group(&format, &g, &bad)) ++groups;
  return !bad && groups > 0;
}

Status append(ByteSink& sink, int64_t limit, const char* format, va_list* args) {
  Group g;
  if (format && single_value(format, &g)) return append_group(sink, limit, g, args);
  if (!valid(format)) return is_st::bad_request;
  bool bad = false;
  while (next_group(&format, &g, &bad)) {
    Status s = append_group(sink, limit, g, args);
    if (s != 0) return s;
  }
  return 0;
}

Status append_value(ByteSink& sink, int64_t limit, const void* big_endian_value, int32_t size) {
  if (!big_endian_value || size < 1 || size > 8 || (size & (size - 1)) != 0) return is_st::bad_request;
  // Without a limit the sink's size is not asked for: it aligns the value itself.
  if (limit < kUnlimited) {
    const int64_t position = sink.size();
    if (position + static_cast<int64_t>(padding(position, size)) + size > limit) return is_st::too_long;
  }
  return sink.append_aligned(big_endian_value, static_cast<size_t>(size), size);
}

Status append_array(ByteSink& sink, int64_t limit, char code, bool counted, const void* values,
                    int32_t count) {
  const int32_t size = code_size(code);
  if (size == 0 || count < 0 || (!values && count > 0)) return is_st::bad_request;
  if (!counted && count == 0) return 0;
  if (limit < kUnlimited) {
    const int64_t position = sink.size();
    const int64_t at = position + static_cast<int64_t>(padding(position, counted ? 4 : size));
    if (at + (counted ? 4 : 0) + int64_t{count} * size > limit) return is_st::too_long;
  }
  return put_array(sink, size, counted, static_cast<const uint8_t*>(values), count);
}

Status read(ByteSource& member, size_t* position, const char* format, va_list* args) {
  const size_t start = *position;
  Status result = static_cast<int64_t>(start) >= member.size() ? is_st::end : 0;
  Group g;
  if (format && single_value(format, &g)) {
    if (result != 0) {
      zero_group(g, args);
      return result;
    }
    // A single value is read whole or not at all: the position moves only when it is.
    return read_group(member, position, g, args);
  }
  bool bad = false;
  while (next_group(&format, &g, &bad)) {
    if (result != 0) {
      zero_group(g, args);
      continue;
    }
    result = read_group(member, position, g, args);
  }
  if (result != 0) *position = start;
  return result;
}

Status read(const std::vector<uint8_t>& member, size_t* position, const char* format, va_list* args) {
  VectorSource source(member);
  return read(source, position, format, args);
}
}  // namespace pack
