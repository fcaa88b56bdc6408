// Device entries of the graphics library: members of type "DEV" in the catalog
// DEVICES of a device library (host/graphics/graph_library.h). The stamp of an entry is
// a hash of its records, so that a cached entry is known to be stale when the
// member was rewritten.
#include <cstring>
#include <vector>

#include "host/core/big_endian.h"
#include "host/stores/files.h"
#include "host/graphics/graph_library.h"

namespace {
// Stores a device as one header record followed by as many section records as the header counts,
// and reads it back by checking that layout record by record. Device parameters travel in the
// first section only; host_device_parameters picks them out of the section bytes a read returned.
// Numbers are big-endian at fixed offsets, so writer and readers must change together.
constexpr int32_t kDeviceHeaderId = 1;
constexpr int32_t kDeviceSectionId = 2;

// Fields carry no terminating zero: "AB" in a field of 8 becomes AB and six blanks, and text
// longer than the field is cut.
void pad_field(char* field, size_t size, std::string_view text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(text.size(), size));
}

// FNV-1a over the records' ids and bytes.
void stamp_add(uint64_t* h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) *h = (*h ^ p[i]) * 1099511628211ull;
}

Status read_device(HostFile* f, DeviceHeader* header, std::vector<uint8_t>* sections, uint64_t* stamp) {
  uint8_t buffer[gdev::header_size];
  int32_t length = 0, id = 0;
  uint64_t h = 14695981039346656037ull;
  bool have_header = false;
  std::vector<uint8_t> got;
  for (;;) {
    Status r = xhoread(f, buffer, sizeof buffer, &length, &id);
    if (status_is(r, st::end_of_file)) break;
    if (status_is(r, file_st::record_too_long)) return st::stream_unreadable;
    if (failed(r)) return r;
    // The id is hashed in the machine's own byte order, so the stamp of one member differs between
    // big-endian and little-endian hosts.
    stamp_add(&h, &id, sizeof id);
    stamp_add(&h, buffer, static_cast<size_t>(length));
    if (!have_header) {
      if (id != kDeviceHeaderId || length != gdev::header_size) return st::stream_unreadable;
      std::memcpy(header->marker, buffer, 8);
      std::memcpy(header->driver, buffer + 8, 8);
      std::memcpy(header->format, buffer + 16, 8);
      std::memcpy(header->description, buffer + 24, 40);
      header->sections = static_cast<int32_t>(be::load32(buffer + 64));
      // This bound must come before the size products below: a negative count cast to size_t would
      // become huge.
      if (header->sections < 0 || header->sections > gdev::max_sections) return st::stream_unreadable;
      have_header = true;
      continue;
    }
    // Surplus is refused before it is stored: with a count of 2, a third section finds two
    // sections' bytes already in got and fails. A second header record fails here too, by its id.
    if (id != kDeviceSectionId || length != gdev::section_size ||
        got.size() >= static_cast<size_t>(header->sections) * gdev::section_size)
      return st::stream_unreadable;
    got.insert(got.end(), buffer, buffer + length);
  }
  // Catches an empty member and one that ends early; a header with a count of 0 and no sections
  // passes.
  if (!have_header || got.size() != static_cast<size_t>(header->sections) * gdev::section_size)
    return st::stream_unreadable;
  // sections and stamp are set only on success, whereas header may already be filled when a later
  // record fails.
  if (sections) *sections = std::move(got);
  if (stamp) *stamp = h;
  return 0;
}
}  // namespace

Status host_device_write(std::string_view library, std::string_view name, std::string_view driver,
                         std::string_view format, std::string_view description, int32_t sections,
                         const DeviceParameters& parameters) {
  if (name.empty() || name.size() > 8 || sections < 0 || sections > gdev::max_sections) return file_st::bad_request;
  FileNameBlock block = file_name_block(library, "DEVICES", name, "DEV", file_write);
  HostFile* f = nullptr;
  Status s = xhoopen(&block, &f);
  if (failed(s)) return s;
  uint8_t header[gdev::header_size];
  std::memcpy(header, "version7", 8);
  pad_field(reinterpret_cast<char*>(header) + 8, 8, driver);
  pad_field(reinterpret_cast<char*>(header) + 16, 8, format);
  pad_field(reinterpret_cast<char*>(header) + 24, 40, description);
  be::store32(header + 64, static_cast<uint32_t>(sections));
  xhowrit(f, header, gdev::header_size, kDeviceHeaderId);
  uint8_t section[gdev::section_size] = {};
  for (int32_t i = 0; i < sections; ++i) {
    be::store32(section, static_cast<uint32_t>(i + 1));
    if (i == 0) {
      be::store32(section + 4, static_cast<uint32_t>(parameters.type_code));
      be::store32(section + 8, static_cast<uint32_t>(parameters.default_width));
      be::store32(section + 12, static_cast<uint32_t>(parameters.default_height));
    } else {
      // The buffer is reused, so the parameters left in bytes 4 to 15 by the first section must be
      // cleared from the second on.
      std::memset(section + 4, 0, 12);
    }
    xhowrit(f, section, gdev::section_size, kDeviceSectionId);
  }
  return xhoclos(f);
}

Status host_device_read(std::string_view library, std::string_view name, DeviceHeader* header,
                        std::vector<uint8_t>* sections, uint64_t* stamp) {
  if (!header || name.empty() || name.size() > 32) return file_st::bad_request;
  FileNameBlock block = file_name_block(library, "DEVICES", name, "DEV", file_read);
  HostFile* f = nullptr;
  Status s = xhoopen(&block, &f);
  if (failed(s)) return s;
  s = read_device(f, header, sections, stamp);
  // The file is closed whether or not the read succeeded, and the caller gets the read's status.
  xhoclos(f);
  return s;
}

DeviceParameters host_device_parameters(const uint8_t* sections, int32_t section_bytes) {
  DeviceParameters p;
  // A device without sections ends here and gets a default-constructed result. Otherwise bytes 0
  // to 3, the section number, are skipped.
  if (!sections || section_bytes < gdev::section_size) return p;
  p.type_code = static_cast<int32_t>(be::load32(sections + 4));
  p.default_width = static_cast<int32_t>(be::load32(sections + 8));
  p.default_height = static_cast<int32_t>(be::load32(sections + 12));
  return p;
}
