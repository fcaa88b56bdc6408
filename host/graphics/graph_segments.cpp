// Graph segments kept as catalog entries of type "GRSEG": one header record,
// then one record per element, big-endian.
//
//   header (id 1, 32 bytes): name (8, blank-padded), width (double), a version
//     byte (1), the flags byte (0x40 keep a bounding box, 0x04 mark the first
//     drawing element), two zero bytes, the element count (int32), height (double)
//   element (id 323, at most 344 bytes): kind and flags (uint16 each), handle
//     (int32), point count and link length (int16 each), four zero bytes, the
//     points (x, y as doubles), the link text
//
// Every count and length is checked against what its record holds: a member
// that does not fit answers st::stream_unreadable, and nothing of it is kept.
#include <cstring>
#include <vector>

#include "host/core/big_endian.h"
#include "host/core/narrowing.h"
#include "host/stores/files.h"
#include "host/graphics/graph_library.h"

namespace {
// Converts segments to and from big-endian records and moves those records through the host file
// services. Writing checks the whole segment before opening the entry, then emits the header
// followed by the elements in order. Reading expects the same sequence, builds a local segment and
// hands it over only when the element count matches the header. The pairs segment_header and
// read_header, element_record and read_element must agree on each offset, so a layout change has
// to be made on both sides.
constexpr int32_t kHeaderId = 1;
constexpr int32_t kElementId = 323;
constexpr int32_t kElementFixed = 16;
// The stored bit differs from gseg::keep_box, which is 0x20 in memory, so the flags are translated
// in both directions and not copied.
constexpr uint8_t kKeepBoxBit = 0x40;
constexpr uint8_t kFirstMarkBit = 0x04;

void segment_header(const GraphSegment& s, uint8_t out[gseg::header_size]) {
  std::memset(out, 0, gseg::header_size);
  // Blanks go in first so that a short name ends up padded: "ABC" is followed by five blanks,
  // which read_header trims again.
  std::memset(out, ' ', 8);
  std::memcpy(out, s.name.data(), std::min<size_t>(s.name.size(), 8));
  be::store_double(out + 8, s.width);
  out[16] = 1;
  // Only these two flags are stored; the box itself, the edit codes and the elements' marks are
  // not, and a segment read back starts with their defaults.
  out[17] = static_cast<uint8_t>(((s.flags & gseg::keep_box) ? kKeepBoxBit : 0) |
                                 ((s.flags & gseg::first_mark) ? kFirstMarkBit : 0));
  be::store32(out + 20, static_cast<uint32_t>(s.elements.size()));
  be::store_double(out + 24, s.height);
}

std::vector<uint8_t> element_record(const GraphElement& e) {
  const size_t points = e.points.size() / 2;
  // Two points and a link of 5 characters make 16 + 32 + 5 = 53 bytes; read_element demands
  // exactly this sum.
  std::vector<uint8_t> out(kElementFixed + 16 * points + e.link.size(), 0);
  be::store16(out.data(), static_cast<uint16_t>(e.kind));
  be::store16(out.data() + 2, static_cast<uint16_t>(e.flags));
  be::store32(out.data() + 4, static_cast<uint32_t>(e.handle));
  be::store16(out.data() + 8, static_cast<uint16_t>(points));
  be::store16(out.data() + 10, static_cast<uint16_t>(e.link.size()));
  for (size_t i = 0; i < 2 * points; ++i) be::store_double(out.data() + kElementFixed + 8 * i, e.points[i]);
  if (!e.link.empty()) std::memcpy(out.data() + kElementFixed + 16 * points, e.link.data(), e.link.size());
  return out;
}

Status read_header(const uint8_t* b, int32_t length, GraphSegment* s, int32_t* count) {
  // The length is tested first, since the fixed offsets below are valid only in a full 32-byte
  // header.
  if (length != gseg::header_size || b[16] != 1) return st::stream_unreadable;
  const int32_t n = static_cast<int32_t>(be::load32(b + 20));
  // The bound also limits what read_records reserves on the strength of this number.
  if (n < 0 || n > gseg::max_elements) return st::stream_unreadable;
  std::string name(reinterpret_cast<const char*>(b), 8);
  name.erase(name.find_last_not_of(' ') + 1);
  s->name = name;
  s->width = be::load_double(b + 8);
  s->height = be::load_double(b + 24);
  s->flags = ((b[17] & kKeepBoxBit) ? gseg::keep_box : 0) | ((b[17] & kFirstMarkBit) ? gseg::first_mark : 0);
  *count = n;
  return 0;
}

Status read_element(const uint8_t* b, int32_t length, GraphElement* e) {
  // At least 16 bytes must be there before the counts at offsets 8 and 10 are loaded. The upper
  // limit matches the largest element: 16 + 16 * 18 + 40 = 344.
  if (length < kElementFixed || length > gseg::element_record_size) return st::stream_unreadable;
  // Going through int16_t makes a stored 0xFFFF come out as -1, which the range check below
  // refuses.
  const int32_t points = static_cast<int16_t>(be::load16(b + 8));
  const int32_t link = static_cast<int16_t>(be::load16(b + 10));
  if (points < 0 || points > gseg::max_points || link < 0 || link > gseg::max_link ||
      kElementFixed + 16 * points + link != length)
    return st::stream_unreadable;
  e->kind = be::load16(b);
  e->flags = be::load16(b + 2);
  e->handle = static_cast<int32_t>(be::load32(b + 4));
  e->points.resize(static_cast<size_t>(2 * points));
  for (int32_t i = 0; i < 2 * points; ++i) e->points[static_cast<size_t>(i)] = be::load_double(b + kElementFixed + 8 * i);
  e->link.assign(reinterpret_cast<const char*>(b) + kElementFixed + 16 * points, static_cast<size_t>(link));
  return 0;
}

Status read_records(HostFile* f, GraphSegment* out) {
  uint8_t buffer[gseg::element_record_size];
  // A count of -1 means that no header has been read yet; it selects the branch in the loop and
  // exposes an empty member at the end.
  int32_t length = 0, id = 0, count = -1;
  GraphSegment s;
  for (;;) {
    Status r = xhoread(f, buffer, sizeof buffer, &length, &id);
    if (status_is(r, st::end_of_file)) break;
    // A record larger than the buffer cannot be a valid element, so it is reported as a damaged
    // member and not as a file error.
    if (status_is(r, file_st::record_too_long)) return st::stream_unreadable;
    if (failed(r)) return r;
    if (count < 0) {
      if (id != kHeaderId) return st::stream_unreadable;
      Status h = read_header(buffer, length, &s, &count);
      if (failed(h)) return h;
      s.elements.reserve(static_cast<size_t>(count));
      continue;
    }
    // A second header fails on its id, and a surplus element is refused before it is parsed or
    // stored.
    if (id != kElementId || size32(s.elements.size()) >= count) return st::stream_unreadable;
    GraphElement e;
    Status el = read_element(buffer, length, &e);
    if (failed(el)) return el;
    s.elements.push_back(std::move(e));
  }
  // Catches a member that ends early, for example three elements where the header promised four.
  if (count < 0 || size32(s.elements.size()) != count) return st::stream_unreadable;
  *out = std::move(s);
  return 0;
}
}  // namespace

Status host_grseg_write(std::string_view library, std::string_view catalog, const GraphSegment& segment) {
  if (segment.name.empty() || segment.name.size() > 8 ||
      segment.elements.size() > static_cast<size_t>(gseg::max_elements))
    return file_st::bad_request;
  // An odd number of values would leave half a point, and larger counts would make records that
  // read_element refuses.
  for (const GraphElement& e : segment.elements)
    if (e.points.size() % 2 != 0 || e.points.size() / 2 > static_cast<size_t>(gseg::max_points) ||
        e.link.size() > static_cast<size_t>(gseg::max_link))
      return file_st::bad_request;
  FileNameBlock block = file_name_block(library, catalog, segment.name, "GRSEG", file_write);
  block.record_size = gseg::element_record_size;
  HostFile* f = nullptr;
  Status s = xhoopen(&block, &f);
  if (failed(s)) return s;
  uint8_t header[gseg::header_size];
  segment_header(segment, header);
  xhowrit(f, header, gseg::header_size, kHeaderId);
  for (const GraphElement& e : segment.elements) {
    std::vector<uint8_t> rec = element_record(e);
    xhowrit(f, rec.data(), size32(rec.size()), kElementId);
  }
  return xhoclos(f);
}

Status host_grseg_read(std::string_view library, std::string_view catalog, std::string_view name,
                       GraphSegment* segment) {
  if (!segment) return file_st::bad_request;
  FileNameBlock block = file_name_block(library, catalog, name, "GRSEG", file_read);
  HostFile* f = nullptr;
  Status s = xhoopen(&block, &f);
  if (failed(s)) return s;
  s = read_records(f, segment);
  // The file is closed on success and failure alike, and the status of the read is the one
  // returned; after a failure the caller's segment is unchanged.
  xhoclos(f);
  return s;
}
