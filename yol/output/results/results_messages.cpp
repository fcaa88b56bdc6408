// The results-window notices: one growable buffer per server, reused for
// every notice (the host copies a record when it is sent), and a builder per
// notice. Each builder works out the stated total first, clears that much of
// the buffer and writes the named fields; the rest stays zero.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/core/assert.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/services/results.h"
#include "yol/output/results/results_tree.h"
#include "yol/output/results/viewers.h"

namespace {
// Builds binary notice records and passes them to xamsend through results_send. A typical builder
// adds its text lengths to a fixed overhead, gets a cleared buffer from results_message_room,
// fills it through NoticeWriter and sends it at once; send_xam_dir manages the buffer itself
// because its title may already lie there. The buffer belongs to ServerData and is shared, so a
// pointer into it holds only until the next notice is built. Text offsets stored in a record count
// from the start of its text area, not of the record.
constexpr int32_t kFirstBuffer = 128;

// Writes the fields of one notice into the cleared buffer.
class NoticeWriter {
 public:
  // The writer neither owns the buffer nor checks offsets against its end: the builder must have
  // obtained enough room first.
  explicit NoticeWriter(uint8_t* at) : at_(at) {}
  // In the machine's order, as listeners read notices (results_message.h).
  void i32(int32_t offset, int64_t v) { put(offset, static_cast<int32_t>(v)); }
  void i64(int32_t offset, int64_t v) { put(offset, v); }
  void i16(int32_t offset, int64_t v) { put(offset, static_cast<int16_t>(v)); }
  // A text and its NUL at offset; answers the offset after them.
  int32_t text(int32_t offset, std::string_view t) {
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!t.empty()) std::memcpy(at_ + offset, t.data(), t.size());
    at_[offset + size32(t.size())] = 0;
    // Returning the next free offset lets calls nest: the innermost text is written first and each
    // outer one starts right behind its NUL.
    return offset + size32(t.size()) + 1;
  }
  // A fixed field: the text cut to `size`, blank-padded.
  void padded(int32_t offset, std::string_view t, int32_t size) {
    // The whole field is blanked first, so "AB" in a field of 8 is followed by six blanks and an
    // empty text leaves only blanks.
    std::memset(at_ + offset, ' ', static_cast<size_t>(size));
    if (!t.empty()) std::memcpy(at_ + offset, t.data(), std::min(t.size(), static_cast<size_t>(size)));
  }
  // A 16-bit length and at most `size` bytes, not terminated.
  void counted(int32_t offset, std::string_view t, int32_t size) {
    const int32_t n = size32(std::min(t.size(), static_cast<size_t>(size)));
    // The length stored is the one after the cut, so it agrees with the bytes from offset + 2 on:
    // 40 characters with a size of 32 store 32.
    i16(offset, n);
    if (n > 0) std::memcpy(at_ + offset + 2, t.data(), static_cast<size_t>(n));
  }
  void bytes(int32_t offset, const uint8_t* b, int32_t n) {
    // A null block is skipped, which leaves the zeros of the cleared buffer in its place.
    if (n > 0 && b) std::memcpy(at_ + offset, b, static_cast<size_t>(n));
  }

 private:
  // T fixes the field's width, so the casts in the callers decide how many bytes are written.
  // memcpy allows a field at an offset that is not aligned for its type.
  template <typename T>
  void put(int32_t offset, T v) {
    std::memcpy(at_ + offset, &v, sizeof v);
  }
  uint8_t* at_;
};

int32_t len(std::string_view t) { return size32(t.size()); }

// A notice's total from its parts; past 2^31 - 1 no notice is made.
int32_t total_of(std::initializer_list<int64_t> parts, Status* status) {
  // The sum is kept in 64 bits so that it cannot wrap before it is compared with the 32-bit limit.
  int64_t t = 0;
  for (int64_t p : parts) t += p;
  if (t > INT32_MAX) {
    *status = st::out_of_memory;
    return -1;
  }
  return static_cast<int32_t>(t);
}

// A file notice of either placement.
Status file_notice(Object* server, ServerData* d, OutputPathNode* node, std::string_view path, int32_t kind) {
  const std::string_view label = node_label_text(node);
  Status s = 0;
  const int32_t total = total_of({len(path), len(label), resnote::file::overhead}, &s);
  // A total of -1 means total_of has already set the status, so an oversized notice and a failed
  // allocation leave through the same return.
  uint8_t* buffer = total < 0 ? nullptr : results_message_room(server, d, total, &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  w.i32(resnote::file::total, total);
  w.i64(resnote::file::flags, node_flags(node));
  w.i64(resnote::file::node, node_id(node));
  // These kinds keep their pair of text offsets at a different place in the record; everything
  // after it follows from path_at.
  const bool late = kind == resnote::postscript || kind == resnote::pdf || kind == resnote::pcl ||
                    kind == resnote::measured;
  const int32_t path_at = late ? resmsg::print_anchor::label_at - 4 : resmsg::anchor_rec::ref_at;
  // Two 32-bit offsets, for the path and for the label, take the 8 bytes before the texts.
  const int32_t texts = path_at + 8;
  w.i32(path_at, 0);
  // A path of 10 characters fills 0 to 9 and its NUL 10, so the label starts at 11.
  w.i32(path_at + 4, len(path) + 1);
  w.text(w.text(texts, path), label);
  return results_send(kind, resnote::reported, buffer, total);
}
}  // namespace

// Falls back to the node's name when it has no label. The view refers to the node's text and is
// not a copy.
std::string_view node_label_text(const OutputPathNode* node) {
  if (node->label_length > 0) return {output_path_label(node), static_cast<size_t>(node->label_length)};
  return {output_path_name(node), static_cast<size_t>(node->name_length)};
}

// A null node gives 0, so send_xam_dir can be called without a parent.
int64_t node_id(const OutputPathNode* node) { return node ? static_cast<int64_t>(node->level_id) : 0; }

// The flags pass through a signed 32-bit value, so a set bit 31 spreads into the upper half:
// 0x80000000 goes out as 0xFFFFFFFF80000000.
int64_t node_flags(const OutputPathNode* node) { return static_cast<int64_t>(static_cast<int32_t>(node->flags)); }

// Answers the shared buffer with its first length bytes zeroed, or null with the status set. Older
// content beyond length is left as it is, so a builder must not send more than it asked for.
uint8_t* results_message_room(Object* server, ServerData* d, int32_t length, Status* status) {
  YOL_ASSERT(length >= 0);
  if (d->message_capacity < length || !d->message_buffer) {
    // The first allocation is at least 128 bytes and later ones are exactly what is needed:
    // requests of 40, 300 and 200 bytes give capacities of 128, 300 and again 300.
    const int32_t want = d->message_buffer ? length : std::max(kFirstBuffer, length);
    auto* grown = static_cast<uint8_t*>(xmrealc(server->pool, d->message_buffer, want));
    if (!grown) {
      *status = st::out_of_memory;
      return nullptr;
    }
    // Pointer and capacity change only after the allocation succeeded, so a failure leaves both
    // fields as they were.
    d->message_buffer = grown;
    d->message_capacity = want;
  }
  std::memset(d->message_buffer, 0, static_cast<size_t>(length));
  return d->message_buffer;
}

Status results_send(int32_t kind, int32_t sub_kind, const uint8_t* record, int32_t length) {
  return xamsend(resnote::message_class, kind, sub_kind, record, length);
}

// Lays out name, title and block in a row, with a NUL behind each text. results_message_room is
// not used because its clearing would wipe a title lying in the buffer. A title_length above 0
// needs a title that is not null.
Status send_xam_dir(Object* server, ServerData* d, int32_t sub_kind, OutputPathNode* node, OutputPathNode* parent,
                    int32_t number, const char* title, int32_t title_length, int32_t three, int32_t block_length,
                    const uint8_t* block) {
  // A node without a name is only logged; the answer is 0 and the node is not marked as announced.
  if (node->name_length == 0) {
    xpmlog(580, 53);
    return 0;
  }
  const int32_t name_length = node->name_length;
  Status s = 0;
  const int32_t total = total_of({name_length, title_length, block_length, resnote::dir::overhead}, &s);
  if (total < 0) return s;
  // The title may lie in the buffer itself (a title line fetched into it): it
  // moves to its place behind the name before anything else is written.
  const uint8_t* old = d->message_buffer;
  const bool inside = title && old && reinterpret_cast<const uint8_t*>(title) >= old &&
                      reinterpret_cast<const uint8_t*>(title) < old + d->message_capacity;
  // Kept as an offset because xmrealc may move the buffer, after which the title pointer would
  // point into the old block.
  const ptrdiff_t title_offset = inside ? reinterpret_cast<const uint8_t*>(title) - old : 0;
  if (d->message_capacity < total || !d->message_buffer) {
    const int32_t want = d->message_buffer ? total : std::max(kFirstBuffer, total);
    auto* grown = static_cast<uint8_t*>(xmrealc(server->pool, d->message_buffer, want));
    if (!grown) return st::out_of_memory;
    d->message_buffer = grown;
    d->message_capacity = want;
  }
  uint8_t* buffer = d->message_buffer;
  const int32_t title_at = resnote::dir::texts + name_length + 1;
  if (title_length > 0) {
    const uint8_t* from = inside ? buffer + title_offset : reinterpret_cast<const uint8_t*>(title);
    // Source and target may overlap when the title is already in the buffer, hence memmove.
    std::memmove(buffer + title_at, from, static_cast<size_t>(title_length));
  }
  // The clearing goes around the title in two pieces. The second one starts right behind it and so
  // also supplies its NUL.
  std::memset(buffer, 0, static_cast<size_t>(title_at));
  std::memset(buffer + title_at + title_length, 0, static_cast<size_t>(total - title_at - title_length));
  NoticeWriter w(buffer);
  w.i32(resnote::dir::total, total);
  w.i64(resnote::dir::one, 1);
  w.i64(resnote::dir::node, node_id(node));
  w.i64(resnote::dir::parent, node_id(parent));
  w.i32(resnote::dir::per_destination, (node->flags & pathflag::leaf) ? 1 : 0);
  w.i32(resnote::dir::number, number);
  w.i32(resnote::dir::three, three);
  w.i32(resnote::dir::block_length, block_length);
  w.i32(resnote::dir::name_at, 0);
  // The value -1 says that no numbered name is present, as in the rename and delete notices.
  w.i32(resnote::dir::numbered_at, -1);
  w.i32(resnote::dir::title_at, name_length + 1);
  // The 2 stands for the NULs of name and title: a name of 5 and a title of 3 put the title at 6
  // and the block at 10.
  w.i32(resnote::dir::block_at, name_length + title_length + 2);
  w.text(resnote::dir::texts, {output_path_name(node), static_cast<size_t>(name_length)});
  w.bytes(title_at + title_length + 1, block, block_length);
  s = results_send(resnote::directory, sub_kind, buffer, total);
  // Set whatever status the send returned; only the earlier returns leave the flag alone.
  node->flags |= resflag::announced;
  return s;
}

// The path goes to yolvhtml only while there is a results store; the notice is sent either way.
Status send_xam_html(Object* server, ServerData* d, OutputPathNode* node, std::string_view path) {
  if (d->results_store) yolvhtml(path.data(), len(path));
  return file_notice(server, d, node, path, resnote::html);
}

// Only the pdf kind also calls yolvpdf. The kind further decides, in file_notice, where the text
// offsets lie.
Status send_xam_pso(Object* server, ServerData* d, OutputPathNode* node, std::string_view path, int32_t kind) {
  if (d->results_store && kind == resnote::pdf) yolvpdf(path.data(), len(path));
  return file_notice(server, d, node, path, kind);
}

Status send_xam_xls(Object* server, ServerData* d, OutputPathNode* node, std::string_view path, int32_t kind) {
  if (d->results_store) yolvxls(path.data(), len(path));
  return file_notice(server, d, node, path, kind);
}

Status send_xam_ltx(Object* server, ServerData* d, OutputPathNode* node, std::string_view path) {
  return file_notice(server, d, node, path, resnote::latex);
}

Status send_xam_xml(Object* server, ServerData* d, OutputPathNode* node, std::string_view path) {
  return file_notice(server, d, node, path, resnote::xml);
}

// Unlike the other file notices, this one carries a second text between path and label, so it
// builds its own record.
Status send_xam_rtf(Object* server, ServerData* d, OutputPathNode* node, std::string_view path,
                    std::string_view second) {
  if (d->results_store) yolvrtf(path.data(), len(path));
  const std::string_view label = node_label_text(node);
  Status s = 0;
  const int32_t total = total_of({len(path), len(second), len(label), resnote::rtfn::overhead}, &s);
  uint8_t* buffer = total < 0 ? nullptr : results_message_room(server, d, total, &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  w.i32(resnote::rtfn::total, total);
  // Counts the characters of the first two texts only, without their NULs and without the label.
  w.i32(resnote::rtfn::text_lengths, len(path) + len(second));
  w.i64(resnote::rtfn::flags, node_flags(node));
  w.i64(resnote::rtfn::node, node_id(node));
  w.i32(resnote::rtfn::path_at, 0);
  // A path of 10 and a second text of 4 put the second at 11 and the label at 16, each start lying
  // one NUL behind the text before.
  w.i32(resnote::rtfn::label_at, len(path) + len(second) + 2);
  w.i32(resnote::rtfn::second_at, len(path) + 1);
  w.text(w.text(w.text(resnote::rtfn::texts, path), second), label);
  return results_send(resnote::rtf, resnote::reported, buffer, total);
}

// Has the same three-text form as the rtf notice but its own field offsets. A first text of 8 and
// a second of 3 put the second at 9 and the label at 13.
Status send_xam_image(Object* server, ServerData* d, OutputPathNode* node, std::string_view first,
                      std::string_view second) {
  const std::string_view label = node_label_text(node);
  Status s = 0;
  const int32_t total = total_of({len(label), len(first), len(second), resnote::img::overhead}, &s);
  uint8_t* buffer = total < 0 ? nullptr : results_message_room(server, d, total, &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  w.i32(resnote::img::total, total);
  w.i32(resnote::img::text_lengths, len(first) + len(second));
  w.i64(resnote::img::flags, node_flags(node));
  w.i64(resnote::img::node, node_id(node));
  w.i32(resnote::img::second_at, len(first) + 1);
  w.i32(resnote::img::first_at, 0);
  w.i32(resnote::img::label_at, len(first) + len(second) + 2);
  w.text(w.text(w.text(resnote::img::texts, first), second), label);
  return results_send(resnote::image, resnote::reported, buffer, total);
}

// The record has a fixed size and no texts, so no total is worked out or stored.
Status send_page_notice(Object* server, ServerData* d, OutputPathNode* node, int64_t start, int64_t end) {
  Status s = 0;
  uint8_t* buffer = results_message_room(server, d, resnote::pg::size, &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  w.i64(resnote::pg::flags, node_flags(node));
  w.i64(resnote::pg::node, node_id(node));
  w.i64(resnote::pg::start, start);
  w.i64(resnote::pg::end, end);
  return results_send(resnote::page, resnote::reported, buffer, resnote::pg::size);
}

// A record of fixed size: a library or name longer than its field is cut, so the lengths of the
// arguments cannot overrun the buffer.
Status send_graph_notice(Object* server, ServerData* d, OutputPathNode* node, std::string_view library,
                         std::string_view catalog, std::string_view entry) {
  Status s = 0;
  uint8_t* buffer = results_message_room(server, d, resnote::gr::size, &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  w.padded(resnote::gr::library, library, resnote::gr::library_size);
  w.counted(resnote::gr::catalog_length, catalog, resnote::gr::name_max);
  w.counted(resnote::gr::entry_length, entry, resnote::gr::name_max);
  // The empty text leaves eight blanks here, where the cleared buffer would otherwise hold zeros.
  w.padded(resnote::gr::blanks, {}, 8);
  w.i64(resnote::gr::flags, node_flags(node));
  w.i64(resnote::gr::node, node_id(node));
  return results_send(resnote::graph, resnote::reported, buffer, resnote::gr::size);
}

// A null member selects the one-level form, in which library holds the whole name and is written
// uncut. Otherwise library and member go into fields of fixed size.
Status send_dataset_notice(Object* server, ServerData* d, OutputPathNode* node, std::string_view library,
                           const std::string_view* member) {
  Status s = 0;
  // Only the one-level form grows with its text, so only there can the total be refused.
  const int32_t total = member ? resnote::ds::two_level_size
                               : total_of({len(library), resnote::ds::overhead}, &s);
  uint8_t* buffer = total < 0 ? nullptr : results_message_room(server, d, total, &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  if (member) {
    w.padded(resnote::ds::library, library, resnote::ds::library_size);
    w.counted(resnote::ds::member_length, *member, resnote::ds::member_max);
  } else {
    w.i32(resnote::ds::name_length, len(library));
    w.text(resnote::ds::name, library);
  }
  w.i64(resnote::ds::flags, node_flags(node));
  w.i64(resnote::ds::node, node_id(node));
  return results_send(resnote::output, resnote::reported, buffer, total);
}

Status send_output_notice(Object* server, ServerData* d, OutputPathNode* node, std::string_view view_class,
                          std::string_view text) {
  if (node->name_length == 0) {
    xpmlog(580, 53);
    return 0;
  }
  // Cut before the total is worked out, so that the sum and the offsets below use the length
  // really written.
  std::string cls(view_class.substr(0, resnote::out::class_max));
  for (char& c : cls) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string_view name(output_path_name(node), static_cast<size_t>(node->name_length));
  // No fallback to the name here: the name is sent anyway, and an empty label stays empty.
  const std::string_view label(output_path_label(node), static_cast<size_t>(node->label_length));
  Status s = 0;
  const int32_t total = total_of({len(name), len(label), len(cls), len(text), resnote::out::overhead}, &s);
  uint8_t* buffer = total < 0 ? nullptr : results_message_room(server, d, total, &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  w.i32(resnote::out::total, total);
  w.i64(resnote::out::one, 1);
  w.i64(resnote::out::node, node_id(node));
  w.i32(resnote::out::name_at, 0);
  w.i32(resnote::out::label_at, len(name) + 1);
  w.i32(resnote::out::class_at, len(name) + len(label) + 2);
  // The 3 counts the NULs of the three texts before: a name of 5, no label and a class of 4 put
  // the label at 6, the class at 7 and the text at 12.
  w.i32(resnote::out::text_at, len(name) + len(label) + len(cls) + 3);
  w.text(w.text(w.text(w.text(resnote::out::texts, name), label), cls), text);
  return results_send(resnote::output, resnote::opened, buffer, total);
}

// Tells listeners about a new path, a new label or both; a null pointer means that part was not
// given. The old path comes first in the texts, followed by the numbered name, the label and the
// block.
Status send_rename_notice(Object* server, ServerData* d, std::string_view path, const std::string_view* new_path,
                          int32_t number, const std::string_view* label, int32_t info_word, const uint8_t* block,
                          int32_t block_length) {
  // The numbered name: the new path, "#" and the number.
  std::string numbered;
  // For new path "\Means" and number 3 this is "\Means#3". It stays empty without a new path or
  // with a number below 1.
  if (new_path && number >= 1) numbered = std::string(*new_path) + "#" + std::to_string(number);
  const int32_t new_length = new_path ? len(*new_path) : 0;
  const int32_t label_length = label ? len(*label) : 0;
  Status s = 0;
  const int32_t total =
      total_of({len(path), new_length, label_length, block_length, resnote::dir::rename_overhead}, &s);
  // "#" and up to ten digits fit the gap the stated total leaves.
  const int32_t content = resnote::dir::texts + len(path) + len(numbered) + label_length + block_length + 3;
  // The total does not count the "#" and digits separately, so the larger of the two sizes is
  // taken to keep the writes below inside the buffer.
  uint8_t* buffer = total < 0 ? nullptr : results_message_room(server, d, std::max(total, content), &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  w.i32(resnote::dir::total, total);
  w.i64(resnote::dir::one, 1);
  w.i32(resnote::dir::number, info_word);
  w.i32(resnote::dir::new_number, number > 0 ? number : 0);
  w.i32(resnote::dir::three, 3);
  w.i32(resnote::dir::block_length, block_length);
  w.i32(resnote::dir::name_at, 0);
  const int32_t numbered_at = len(path) + 1;
  // An empty numbered name is marked with -1, yet its NUL is still written. With a path of 4 and a
  // label of 3 the label therefore starts at 6 and the block at 10.
  w.i32(resnote::dir::numbered_at, numbered.empty() ? -1 : numbered_at);
  const int32_t label_at = numbered_at + len(numbered) + 1;
  w.i32(resnote::dir::title_at, label ? label_at : -1);
  const int32_t block_at = label_at + label_length + 1;
  // Without a block the field keeps the zero of the cleared buffer.
  if (block_length > 0) w.i32(resnote::dir::block_at, block_at);
  int32_t at = w.text(resnote::dir::texts, path);
  at = w.text(at, numbered);
  // A missing label is written as an empty text, so the block lands where block_at says in either
  // case.
  at = w.text(at, label ? *label : std::string_view{});
  w.bytes(at, block, block_length);
  return results_send(resnote::directory, resnote::renamed, buffer, std::max(total, content));
}

// Uses the directory record with only the path filled in. The block must hold dirinfo::size bytes
// or be null.
Status send_delete_notice(Object* server, ServerData* d, std::string_view path, int32_t info_word,
                          const uint8_t* block) {
  Status s = 0;
  const int32_t total = total_of({len(path), resnote::dir::delete_overhead}, &s);
  uint8_t* buffer = total < 0 ? nullptr : results_message_room(server, d, total, &s);
  if (!buffer) return s;
  NoticeWriter w(buffer);
  w.i32(resnote::dir::total, total);
  w.i64(resnote::dir::one, 1);
  w.i32(resnote::dir::number, info_word);
  w.i32(resnote::dir::three, 3);
  w.i32(resnote::dir::block_length, dirinfo::size);
  w.i32(resnote::dir::name_at, 0);
  w.i32(resnote::dir::numbered_at, -1);
  // The title is an empty text of just its NUL: a path of 6 puts it at 7 and the block at 8.
  w.i32(resnote::dir::title_at, len(path) + 1);
  w.i32(resnote::dir::block_at, len(path) + 2);
  const int32_t at = w.text(w.text(resnote::dir::texts, path), {});
  // With a null block nothing is copied: the stated block length stays the same and the bytes
  // remain zero.
  w.bytes(at, block, dirinfo::size);
  return results_send(resnote::directory, resnote::deleted, buffer, total);
}
