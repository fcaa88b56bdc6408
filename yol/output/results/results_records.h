// The records of the results tree that leave the server: the 104-byte
// directory information block every results directory carries, and the
// results-window notices (a header of three words and a record per kind).
// Listeners outside the system read them byte by byte, so every offset below
// is fixed; the directory information block is stored, big-endian; the
// notices are sent in the machine's order (yol/include/results_message.h is
// what listeners read), texts are bytes followed by one NUL, and bytes not
// named are 0.
// Other modules send notices of their own on the same channel with kinds of
// the same number space.
#pragma once
#include <cstdint>

#include "yol/include/results_message.h"

// ---- Directory information block ----
namespace dirinfo {
constexpr int32_t size = 104;
constexpr int32_t flags = 0;        // i32: the level's flags, 0x40000 graphs, 0x80000 closed, 0x400000 container
constexpr int32_t form = 16;        // i32: 1 shared level or container, 2 an output object's own level, 0x100 link
constexpr int32_t serial = 24;      // i64: results serial
constexpr int32_t kind = 40;        // i32: kind bit of the destination that made the directory
constexpr int32_t kinds = 44;       // i32: kind bits of every destination that wrote there
constexpr int32_t counter = 48;     // i32: top-level counter, -999 none, -2 opened by a paged destination
constexpr int32_t first_page = 56;  // i64: first page-table index, -999 none
constexpr int32_t last_page = 64;   // i64: last page-table index, -2 while open, -999 none
constexpr int32_t level_id = 88;    // i64
constexpr int32_t image = 96;       // i64: 1 when an image was recorded

constexpr int32_t form_shared = 1;
constexpr int32_t form_output = 2;
constexpr int32_t form_link = 0x100;
constexpr int64_t none = -999;
constexpr int64_t open = -2;

constexpr uint32_t has_graphs = 0x40000;
constexpr uint32_t closed = 0x80000;
constexpr uint32_t container = 0x400000;
}  // namespace dirinfo

// The block decoded; encode and decode keep the offsets above.
struct DirectoryInfo {
  uint32_t flags = 0;
  int32_t form = 0;
  int64_t serial = 0;
  int32_t kind = 0;
  int32_t kinds = 0;
  int32_t counter = static_cast<int32_t>(dirinfo::none);
  int64_t first_page = dirinfo::none;
  int64_t last_page = dirinfo::none;
  int64_t level_id = 0;
  int64_t image = 0;
};
void directory_info_encode(const DirectoryInfo& info, uint8_t out[dirinfo::size]);
// False when fewer than 104 bytes are given (the fields are left as they were).
bool directory_info_decode(const uint8_t* bytes, int32_t length, DirectoryInfo* info);

// ---- Results-window notices ----
namespace resnote {
constexpr int32_t message_class = 8;

// Kinds (one bit each).
constexpr int32_t directory = 1;
constexpr int32_t output = 2;  // sub-kind 1: output notice; 64: data-set notice
constexpr int32_t page = 4;
constexpr int32_t html = 8;
constexpr int32_t graph = 32;
constexpr int32_t rtf = 64;
constexpr int32_t postscript = 128;
constexpr int32_t xml = 256;
constexpr int32_t pdf = 512;
constexpr int32_t latex = 1024;
constexpr int32_t pcl = 4096;
constexpr int32_t measured = 8192;
constexpr int32_t sheet = 0x4000;
constexpr int32_t wml = 0x10000;
constexpr int32_t image = 0x200000;

// Sub-kinds.
constexpr int32_t opened = 1;
constexpr int32_t deleted = 2;
constexpr int32_t renamed = 8;
constexpr int32_t closed = 32;
constexpr int32_t reported = 64;

// Directory notice: texts at 68; name + title + block + 74 (renamed: path +
// new path + label + block + 85; deleted: path + 189).
namespace dir {
constexpr int32_t total = 0, one = 8, node = 16, parent = 24, per_destination = 32, number = 36, new_number = 40,
                  three = 44, block_length = 48, name_at = 52, numbered_at = 56, title_at = 60, block_at = 64,
                  texts = 68, overhead = 74, rename_overhead = 85, delete_overhead = 189;
}
// Output notice: texts at 48; name + label + class name + text + 60.
namespace out {
constexpr int32_t total = 0, one = 16, node = 24, name_at = 32, label_at = 36, class_at = 40, text_at = 44, texts = 48,
                  overhead = 60, class_max = 32;
}
// Data-set notice: 80 bytes with a member name, else name + 81.
namespace ds {
constexpr int32_t library = 0, member_length = 8, member = 10, flags = 56, node = 64, name_length = 72, name = 76,
                  two_level_size = 80, overhead = 81, member_max = 32, library_size = 8;
}
// Page notice: 40 bytes.
namespace pg {
constexpr int32_t zero = 0, flags = 8, node = 16, start = 24, end = 32, size = 40;
}
// File notice: path + label + 50, texts at 40 (kinds 8, 256, 1024, 0x4000,
// 0x10000) or at 44 (kinds 128, 512, 4096, 8192).
namespace file {
constexpr int32_t total = 0, flags = 16, node = 24, overhead = 50;
}
// RTF file notice: path + second + label + 59, texts at 48.
namespace rtfn {
constexpr int32_t total = 0, text_lengths = 4, flags = 16, node = 24, path_at = 36, label_at = 40, second_at = 44,
                  texts = 48, overhead = 59;
}
// Graph notice: 112 bytes.
namespace gr {
constexpr int32_t library = 0, catalog_length = 8, catalog = 10, entry_length = 42, entry = 44, blanks = 76,
                  flags = 96, node = 104, size = 112, name_max = 32, library_size = 8;
}
// Image notice: label + first + second + 43, texts at 36.
namespace img {
constexpr int32_t total = 0, text_lengths = 4, flags = 8, node = 16, second_at = 24, first_at = 28, label_at = 32,
                  texts = 36, overhead = 43;
}
}  // namespace resnote

// Each record's texts start after its last fixed field and within its stated
// total, so a stated total always holds every byte written.
static_assert(resnote::dir::texts == resnote::dir::block_at + 4);
static_assert(resnote::out::texts == resnote::out::text_at + 4);
static_assert(resnote::ds::name == resnote::ds::name_length + 4);
static_assert(resnote::ds::member + resnote::ds::member_max <= resnote::ds::flags);
static_assert(resnote::pg::size == resnote::pg::end + 8);
static_assert(resnote::rtfn::texts == resnote::rtfn::second_at + 4);
static_assert(resnote::gr::entry + resnote::gr::name_max == resnote::gr::blanks);
static_assert(resnote::gr::size == resnote::gr::node + 8);
static_assert(resnote::img::texts == resnote::img::label_at + 4);
static_assert(dirinfo::image + 8 == dirinfo::size);
static_assert(resnote::dir::texts + 2 + dirinfo::size <= resnote::dir::delete_overhead);

// The notices are what listeners read: the same places.
static_assert(resnote::dir::node == resmsg::dir::id && resnote::dir::parent == resmsg::dir::parent &&
              resnote::dir::name_at == resmsg::dir::name_at && resnote::dir::title_at == resmsg::dir::label_at &&
              resnote::dir::texts == resmsg::dir::texts);
static_assert(resnote::out::node == resmsg::out::dir && resnote::out::name_at == resmsg::out::name_at &&
              resnote::out::label_at == resmsg::out::label_at && resnote::out::class_at == resmsg::out::view_at &&
              resnote::out::text_at == resmsg::out::template_at && resnote::out::texts == resmsg::out::texts);
static_assert(resnote::file::flags == resmsg::anchor_rec::flags && resnote::file::node == resmsg::anchor_rec::dir &&
              resnote::file::flags == resmsg::print_anchor::flags && resnote::file::node == resmsg::print_anchor::dir);
static_assert(resnote::rtfn::flags == resmsg::rtf_anchor::flags && resnote::rtfn::node == resmsg::rtf_anchor::dir &&
              resnote::rtfn::label_at == resmsg::rtf_anchor::label_at &&
              resnote::rtfn::second_at == resmsg::rtf_anchor::ref_at && resnote::rtfn::texts == resmsg::rtf_anchor::texts);
static_assert(resnote::html == resmsg::html && resnote::rtf == resmsg::rtf && resnote::xml == resmsg::xml &&
              resnote::pdf == resmsg::pdf && resnote::postscript == resmsg::postscript && resnote::pcl == resmsg::pcl &&
              resnote::sheet == resmsg::csv && resnote::wml == resmsg::wml && resnote::reported == resmsg::anchor);
