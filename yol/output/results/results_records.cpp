// The directory information block in its stored form, and the checks every
// results-tree path from a user passes.
#include "yol/output/results/results_records.h"

#include <cstring>

#include "host/core/big_endian.h"
#include "yol/output/results/results_tree.h"

// Converts the directory information block between DirectoryInfo and its 104 stored bytes, and
// moves it to and from an open directory. A read goes from xysinfo through the decoder; a write
// goes through the encoder to xysattu with all 104 bytes, so a caller changing one field should
// start from a block it has read. The path check is separate and shares no state with these; the
// rename and delete routines run it before they open anything.
void directory_info_encode(const DirectoryInfo& info, uint8_t out[dirinfo::size]) {
  // Clears the gaps between the named fields, such as bytes 4 to 15, which no store below touches.
  std::memset(out, 0, dirinfo::size);
  be::store32(out + dirinfo::flags, info.flags);
  be::store32(out + dirinfo::form, static_cast<uint32_t>(info.form));
  be::store64(out + dirinfo::serial, static_cast<uint64_t>(info.serial));
  be::store32(out + dirinfo::kind, static_cast<uint32_t>(info.kind));
  be::store32(out + dirinfo::kinds, static_cast<uint32_t>(info.kinds));
  be::store32(out + dirinfo::counter, static_cast<uint32_t>(info.counter));
  be::store64(out + dirinfo::first_page, static_cast<uint64_t>(info.first_page));
  be::store64(out + dirinfo::last_page, static_cast<uint64_t>(info.last_page));
  be::store64(out + dirinfo::level_id, static_cast<uint64_t>(info.level_id));
  be::store64(out + dirinfo::image, static_cast<uint64_t>(info.image));
}

bool directory_info_decode(const uint8_t* bytes, int32_t length, DirectoryInfo* info) {
  // Refused before the first field is set, so a caller's defaults, such as -999 for both page
  // indexes, survive.
  if (!bytes || length < dirinfo::size) return false;
  info->flags = be::load32(bytes + dirinfo::flags);
  info->form = static_cast<int32_t>(be::load32(bytes + dirinfo::form));
  info->serial = static_cast<int64_t>(be::load64(bytes + dirinfo::serial));
  info->kind = static_cast<int32_t>(be::load32(bytes + dirinfo::kind));
  info->kinds = static_cast<int32_t>(be::load32(bytes + dirinfo::kinds));
  info->counter = static_cast<int32_t>(be::load32(bytes + dirinfo::counter));
  info->first_page = static_cast<int64_t>(be::load64(bytes + dirinfo::first_page));
  info->last_page = static_cast<int64_t>(be::load64(bytes + dirinfo::last_page));
  info->level_id = static_cast<int64_t>(be::load64(bytes + dirinfo::level_id));
  info->image = static_cast<int64_t>(be::load64(bytes + dirinfo::image));
  return true;
}

void link_info_block(uint8_t out[dirinfo::size]) {
  std::memset(out, 0, dirinfo::size);
  // Every other field reads back as 0, including the page indexes, which are therefore not the
  // -999 that means none.
  be::store32(out + dirinfo::form, dirinfo::form_link);
}

Status read_directory_info(IsHandle dir, DirectoryInfo* info, bool* has_block, StoreInfo* store_info) {
  StoreInfo block{};
  Status s = xysinfo(dir, &block, nullptr, -1, 0, 0);
  if (failed(s)) return s;
  // No block is a directory without one; a block too short to hold its
  // fields is stored data that cannot be read.
  if (block.info_length > 0 && block.info_length < dirinfo::size) return st::stream_unreadable;
  *has_block = directory_info_decode(block.info, block.info_length, info);
  // Reached only on success: after a failure the caller's StoreInfo and has_block keep their
  // earlier values, so callers initialise both.
  if (store_info) *store_info = block;
  return 0;
}

Status write_directory_info(IsHandle dir, const DirectoryInfo& info) {
  uint8_t bytes[dirinfo::size];
  directory_info_encode(info, bytes);
  OpenRecord record{};
  record.info = bytes;
  record.info_length = dirinfo::size;
  return xysattu(dir, nullptr, -1, 0, is_attr::info, &record);
}

Status check_results_path(std::string_view path) {
  if (path.empty()) return is_st::bad_name;
  size_t at = path.front() == '\\' ? 1 : 0;
  // The bound includes size() so that a trailing separator yields one last empty level: for "a\"
  // the second pass starts at 2, equal to the size, and is refused. For "a" the next start is 2,
  // past the size of 1, and the loop ends.
  while (at <= path.size()) {
    const size_t end = std::min(path.find('\\', at), path.size());
    const std::string_view level = path.substr(at, end - at);
    if (level.empty() || level.size() > static_cast<size_t>(kIsMaxName) || level == "." || level == ".." ||
        level.find('\0') != std::string_view::npos)
      return is_st::bad_name;
    at = end + 1;
  }
  return 0;
}
