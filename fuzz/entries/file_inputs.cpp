/*
 * Puts raw input bytes where a host reader looks for them, then drives that reader over them to
 * the end or to the first failure. Inputs become either a file in the caller's directory or,
 * through write_fuzz_entry, the records of a catalog entry. The library and fileref names are the
 * same on each run, so every path after a successful assignment takes it back before returning. A
 * status may be non-zero without being a failure: end of data is one such, and the readers here
 * turn it into 0.
 */
#include "fuzz/entries/file_inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "host/core/big_endian.h"
#include "host/stores/datasets.h"
#include "host/core/encodings.h"
#include "host/stores/filerefs.h"
#include "host/stores/files.h"
#include "host/graphics/graph_library.h"
#include "host/graphics/printer_device.h"
#include "host/stores/libraries.h"
#include "host/classes/methods.h"
#include "host/stores/registry.h"
#include "hostcm/translation_tables.h"

namespace {
// The order is part of the input layout: moving or adding a name changes which encoding an
// existing input picks. With ten names, a first byte of 13 gives 13 % 10 = 3, LATIN1.
constexpr const char* kEncodings[] = {"UTF-8",  "UTF-16LE", "UTF-16BE", "LATIN1", "CP1252",
                                      "SHIFT_JIS", "EUC-JP", "GB18030", "BIG5", "IBM037"};

// Lets a clean-up step report its failure without hiding an earlier one. When a is not a failure
// its value is dropped, even if non-zero, and b is the answer.
Status first_failure(Status a, Status b) { return failed(a) ? a : b; }

// The replay's collector of hot spots: it only looks at what it is given.
Status count_hot_spot(GraphHotSpot* spot) {
  // The sum feeds the result so that the reads of points and text have a use.
  size_t bytes = 0;
  // The counts are doubles, so they are bounded before the conversion to size_t, which is
  // undefined for values out of range. A point is two doubles: a count of 3 reads points[0] to
  // points[5].
  const auto points = static_cast<size_t>(std::clamp(spot->point_count, 0.0, 100.0));
  for (size_t i = 0; i < 2 * points; ++i) bytes += spot->points[i] < 0 ? 1 : 0;
  const auto length = static_cast<size_t>(std::clamp(spot->text_length, 0.0, 1e6));
  for (size_t i = 0; i < length; ++i) bytes += static_cast<unsigned char>(spot->text[i]);
  return bytes == SIZE_MAX ? st::make(0x80000000u) : 0;
}

// Plays a segment onto a recording device and into a PNG file with hot spots.
Status play_segment(const std::string& directory, GraphSegment* segment) {
  SubLibraryAnchor anchor{};
  anchor.segment = segment;
  PrinterDevice* device = nullptr;
  GraphContext* context = nullptr;
  Status s = yuggpre(0, &device);
  if (!failed(s)) s = ggznew("PNG", &context);
  if (!failed(s)) s = gginit(context, &anchor);
  if (!failed(s)) {
    context->device_out = device;
    s = ggplay(context);
    // The device is lent for the first play only. It is taken back even when that play fails, so
    // the context no longer refers to it in the second play or when it is freed.
    context->device_out = nullptr;
  }
  // Lives on the stack and is pointed to by the context, so the context has to be freed before
  // this function returns.
  GraphWebOutput web{count_hot_spot, nullptr, nullptr};
  if (!failed(s)) {
    context->web = &web;
    context->image_kind = gseg::image_png;
    context->image_width = 64;
    context->image_height = 48;
    context->image_file = directory + "/segment.png";
    s = ggplay(context);
  }
  // A failure part way may leave either one unmade, so each is tested by itself.
  if (context) ggzfree(context);
  if (device) yuggcls(device);
  return s;
}

// Binds a slot to every variable, then reads every observation into them.
Status read_observations(DsHandle ds, int32_t variables) {
  DsHandle reader = 0;
  if (Status s = xvgeti(ds, variables, 0, &reader); failed(s)) return s;
  // The reader is bound to the inner buffers. Growth of the outer vector moves the inner vectors
  // but not their heap storage, so addresses bound earlier stay valid; resizing an inner vector
  // after its binding would break that.
  std::vector<std::vector<char>> slots;
  Status s = 0;
  for (int32_t n = 1; n <= variables && !failed(s); ++n) {
    VariableDescriptor d;
    xvnamei(&d);
    if (failed(s = xvname(ds, n, &d))) break;
    // A character length of 0 or less still gets a one-byte slot, so there is a real address to
    // bind; any other type takes 8 bytes.
    const int32_t length = d.type == ds_type::character ? std::max(d.character_length, 1) : 8;
    slots.emplace_back(static_cast<size_t>(length));
    s = xvgetd(reader, &d, 0, slots.back().data(), length);
  }
  if (!failed(s)) s = xvgete(reader);
  while (!failed(s) && (s = xoget(ds)) == 0) s = xyvget(reader, 0);
  // Passing the last observation is the normal way out of the loop, so it counts as success.
  if (s == ds_st::end) s = 0;
  return first_failure(s, xvgett(reader));
}
}  // namespace

bool write_input_file(const std::string& path, const uint8_t* data, size_t size) {
  // Truncation matters because paths are reused: a short input must not keep the tail of a longer
  // one before it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

Status read_data_set_input(const std::string& directory, const uint8_t* data, size_t size) {
  if (!write_input_file(directory + "/input.ydat", data, size)) return ds_st::io_failed;
  if (Status s = host_library_assign("FUZZ", directory, true); failed(s)) return s;
  MemberDescriptor name;
  Status s = host_member_descriptor("FUZZ", "INPUT", "DATA", &name);
  DsHandle ds = 0;
  if (!failed(s)) s = xoopen(&ds, &name, ds_open::input);
  if (failed(s)) {
    host_library_deassign("FUZZ");
    return s;
  }
  DataSetInfo info;
  s = xoinfo(ds, ds_info::variables, &info);
  // The variable count comes from the input file, so it is held between 0 and the limit before it
  // is narrowed and sets the number of bindings.
  if (!failed(s)) s = read_observations(ds, static_cast<int32_t>(std::clamp<int64_t>(info.value, 0, ds_limit::variables)));
  // Closed even when reading failed, and before the library it belongs to is deassigned.
  s = first_failure(s, xoclose(ds, 0));
  host_library_deassign("FUZZ");
  return s;
}

Status read_data_set_rows_input(const std::string& directory, Object* string_manager, const uint8_t* data,
                                size_t size) {
  if (!write_input_file(directory + "/input.ydat", data, size)) return ds_st::io_failed;
  if (Status s = host_library_assign("FUZZ", directory, true); failed(s)) return s;
  AttributeItem with_manager = item_obj(attr::string_manager, string_manager);
  Object* table = nullptr;
  Status s = host_new_inst("yol", "data", &table, nullptr, 1, &with_manager);
  if (!failed(s)) s = send(table, sel::data_source, item_text(attr::library, "FUZZ"), item_text(attr::member, "INPUT"));
  if (!failed(s)) s = send(table, sel::start_source);
  // The table may exist although a later step failed. It goes before the library that holds its
  // source.
  if (table) host_delete(table);
  host_library_deassign("FUZZ");
  return s;
}

Status load_registry_text_input(const std::string& directory, const uint8_t* data, size_t size) {
  const std::string file = directory + "/fuzz.yreg";
  // Keys loaded by an earlier input must not remain. The result is ignored because a missing file
  // is the normal first case.
  std::remove(file.c_str());
  int32_t line = 0;
  return host_registry_load_text(file, std::string_view(reinterpret_cast<const char*>(data), size), &line);
}

const char* const* encoded_file_encodings(size_t* count) {
  *count = std::size(kEncodings);
  return kEncodings;
}

Status read_encoded_file_input(const std::string& directory, const uint8_t* data, size_t size) {
  // Both leading bytes are needed; exactly two bytes give an empty file, which is still read.
  if (size < 2) return 0;
  const char* encoding = kEncodings[data[0] % std::size(kEncodings)];
  const int64_t piece = 1 + data[1];
  const std::string path = directory + "/encoded.txt";
  if (!write_input_file(path, data + 2, size - 2)) return fref_st::io_failed;
  int32_t code = 0;
  if (failed(wztxcei(encoding, static_cast<int32_t>(std::strlen(encoding)), &code)) || code == 0)
    return fref_st::bad_encoding;
  // Eight characters padded with blanks, with no terminating null.
  char fileref[8] = {'F', 'U', 'Z', 'Z', ' ', ' ', ' ', ' '};
  if (Status s = xxrasgn(fileref, path); failed(s)) return s;
  FileOpenOptions options;
  std::memset(&options, 0, sizeof options);
  options.access = fopen_flag::input | fopen_flag::encoded;
  options.encoding = code;
  options.record_format = frecfmt::stream;
  FlatFile* file = nullptr;
  Status s = xxropen(&file, fileref, &options);
  std::vector<char> buffer(static_cast<size_t>(piece));
  // Only a failure or the end of the file stops the loop; other non-zero statuses read on, and the
  // count in got is not consulted.
  while (!failed(s) && s != fref_st::end_of_file) {
    int64_t got = 0;
    s = xxread(file, buffer.data(), piece, &got);
  }
  if (s == fref_st::end_of_file) s = 0;
  if (file) s = first_failure(s, xxclose(file));
  xxrdasg(fileref);
  return s;
}

Status write_fuzz_entry(const char* catalog, const char* type, const uint8_t* data, size_t size,
                        int32_t (*id_of)(uint8_t)) {
  FileNameBlock block = file_name_block("QUVUSER", catalog, "FUZZ", type, file_write);
  HostFile* f = nullptr;
  Status s = xhoopen(&block, &f);
  if (failed(s)) return s;
  // Each pass consumes at least the 3-byte header, so zero-length records cannot stall the loop,
  // and one or two bytes left over are ignored. For the bytes 01 00 05 41 42 the length is min(5,
  // 5 - 0 - 3) = 2: record 1 gets two bytes and the loop ends at 5.
  for (size_t at = 0; at + 3 <= size;) {
    const int32_t id = id_of ? id_of(data[at]) : data[at];
    const size_t length = std::min<size_t>(be::load16(data + at + 1), size - at - 3);
    xhowrit(f, data + at + 3, static_cast<int32_t>(length), id);
    at += 3 + length;
  }
  return xhoclos(f);
}

Status read_translation_table_input(const uint8_t* data, size_t size) {
  if (Status s = write_fuzz_entry("PROFILE", "TRANTAB", data, size); failed(s)) return s;
  TableName name{4, {}};
  std::memcpy(name.name, "FUZZ", 4);
  // One 256-byte buffer for each table; their contents are dropped and only the status is
  // answered.
  uint8_t first[256];
  uint8_t second[256];
  return zgettab(&name, first, second);
}

Status read_graph_segment_input(const std::string& directory, const uint8_t* data, size_t size) {
  const auto segment_id = [](uint8_t id) { return id == 2 ? int32_t{323} : int32_t{id}; };
  if (Status s = write_fuzz_entry("GRAPHS", "GRSEG", data, size, segment_id); failed(s)) return s;
  // Owned here and lent to each later step. A segment that fails to read or to be boxed is neither
  // edited nor played.
  GraphSegment segment;
  if (Status s = host_grseg_read("QUVUSER", "GRAPHS", "FUZZ", &segment); failed(s)) return s;
  if (Status s = gtrrbox(&segment); failed(s)) return s;
  gedaply(&segment, {{gseg::shift_x, 3, 0}, {gseg::shift_y, -2, 0}, {gseg::scale, 1.5, 0.5}});
  return play_segment(directory, &segment);
}
