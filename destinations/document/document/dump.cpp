// dump: a diagnostic listing of the items below an entry, written to the log —
// one line per item (name, copy number, size, dates), its label on a second
// line and, on request, every field of its header and a hexadecimal dump of
// every member. It walks the item store's own listing, system items included.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "destinations/document/document/dump_method.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/tree_internal.h"
#include "host/formats/format_dates.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "yol/include/session_trace.h"

namespace {
// Columns added for each level of depth: an item at depth 2 starts at column 6.
constexpr int32_t kIndent = 3;
constexpr int32_t kDateWidth = 19;
constexpr int32_t kListingOrder = 3;
// The kind matters twice: a directory kind gives a system item its backslash, and a member kind is
// what makes dumplog dump the bytes.
constexpr int32_t kDirectoryKind = 4, kMemberKind = 16;

// One item as the listing reports it.
struct DumpItem {
  int32_t kind = 0;  // 16 member, 4 directory, 0 none
  std::string name;
  int32_t number = 0;
  std::string label;
  int32_t depth = 0;
  double size = 0;
  double created = 0, modified = 0;
  int32_t uses = 0;
  doc_entry_ext h{};
  // The handle of the directory that holds the item, not of the item itself; write_member opens
  // the member by name and number under it.
  IsHandle holder = 0;
};

// A line built by columns: text placed at a column pads with blanks to it.
class Line {
 public:
  // Pads but never cuts: when the line already reaches the column, the text simply follows on.
  // Returning the line lets calls be chained from left to right.
  Line& at(int32_t column, std::string_view text) {
    if (text_.size() < size_t(column)) text_.resize(size_t(column), ' ');
    text_ += text;
    return *this;
  }
  // The text is cleared so that one Line can serve for many lines, as in write_header. Written
  // with nothing placed, it logs an empty line.
  void write() {
    host_log_write(text_);
    text_.clear();
  }

 private:
  std::string text_;
};

// Anything past 95 characters is cut by snprintf, so this is used for numbers only; names and
// labels, whose length is open, are joined as strings.
std::string format(const char* f, auto... values) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, f, values...);
  return buffer;
}

// Takes off leading blanks only; a text that is empty or all blanks gives an empty string.
std::string trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

void write_first_line(const DumpItem& it, int32_t column) {
  const std::string modified = trimmed(mdyampm_text(it.modified, kDateWidth));
  const std::string created = trimmed(mdyampm_text(it.created, kDateWidth));
  // The formatted texts are compared, not the values, so two times that differ by less than the
  // text shows count as one date.
  const bool one_date = upper_case(modified) == upper_case(created);
  const bool link = it.h.type_flags == 4;
  // A system item's header does not tell a directory from a member, so there the kind reported by
  // the walk decides.
  const bool directory = it.h.type_flags == 1 || (it.h.type_flags == dochdr::system_item && it.kind == kDirectoryKind);
  std::string text = it.name;
  if (it.number > 0 || link) text += "#" + std::to_string(it.number);
  text += link ? "->" : directory ? "\\" : "";
  text += "  " + format("%.0f", it.size) + " ";
  // With two dates the creation comes first; a link shows its modification date alone.
  text += one_date || link ? modified : created + ", " + modified;
  Line().at(column, text).write();
}

void write_header(const DumpItem& it, int32_t column) {
  Line line;
  line.at(column, format("UDATA %d", it.uses)).write();
  line.at(column, format("EXT {version    = %" PRId64 " ", it.h.version)).write();
  line.at(column, format("     serial     = %" PRId64, it.h.serial)).write();
  const int32_t type = it.h.type_flags;
  // For a system item or a zero type the listing ends here, with the closing brace on this line:
  // type 256 prints as "256 (0x100)}".
  if ((type & dochdr::system_item) || type == 0) {
    line.at(column, format("     entry_type = %d (0x%x)}", type, unsigned(type))).write();
    return;
  }
  line.at(column, format("     entry_type = %d (0x%x)", type, unsigned(type))).write();
  line.at(column, format("     version    = %" PRId64, it.h.version2)).write();
  line.at(column, format("     app_data   = %d (0x%x)", it.h.app_data, unsigned(it.h.app_data))).write();
  // The closing brace belongs to the last key, 15.
  for (int32_t k = 0; k < 16; ++k)
    line.at(column, format(k < 15 ? "     key[%d]     = %d" : "     key[%d]     = %d}", k, it.h.keys[k])).write();
}

// The member's bytes, 16 a line: offset, four groups of four in hexadecimal,
// and the printable characters between bars (others as blanks).
Status write_member(const DumpItem& it, int32_t column) {
  IsHandle m = 0;
  // xysopen takes the number through a pointer, so it gets a local copy and the item stays const;
  // number 0 is passed as a null pointer instead.
  int32_t n = it.number;
  Status s = xysopen(it.holder, &m, it.name.c_str(), int32_t(it.name.size()), it.number > 0 ? &n : nullptr,
                     is_kind::member, is_access::read, nullptr);
  if (failed(s)) return s;
  // Each pass gathers up to 16 bytes and writes one row. A member of 40 bytes gives rows at
  // offsets 0, 16 and 32, the last with 8 bytes.
  for (int64_t offset = 0;; offset += 16) {
    uint8_t bytes[16];
    int32_t got = 0;
    for (; got < 16; ++got) {
      // Any status other than 0 ends the row; got then holds how many bytes arrived before it.
      s = xysread(m, "b", &bytes[got]);
      if (s != 0) break;
    }
    if (failed(s)) break;
    // When the length is a multiple of 16 the last pass reads nothing, and no empty row is
    // written.
    if (got > 0) {
      std::string hex[4], shown(16, ' ');
      for (int32_t i = 0; i < got; ++i) {
        // Byte 5 falls in the second group, since 5 / 4 is 1.
        hex[i / 4] += format("%02X", bytes[i]);
        if (bytes[i] >= 33 && bytes[i] <= 126) shown[size_t(i)] = char(bytes[i]);
      }
      // The groups take 8 columns each, from 10, 19, 29 and 38, and the bars stand at 48 and 65.
      // Because at() pads, a short row keeps its bars in line.
      Line()
          .at(column, format("%08" PRIX64, uint64_t(offset)))
          .at(column + 10, hex[0]).at(column + 19, hex[1]).at(column + 29, hex[2]).at(column + 38, hex[3])
          .at(column + 48, "|").at(column + 49, shown).at(column + 65, "|")
          .write();
    }
    if (got < 16) break;
  }
  xysclos(m, 0);
  // Reaching the end is how a complete dump finishes, so it is answered as 0; other statuses go
  // back to the caller.
  return status_is(s, is_st::end) || s == 0 ? 0 : s;
}

Status dumplog(const DumpItem& it, bool details) {
  const int32_t column = kIndent * it.depth;
  write_first_line(it, column);
  if (!it.label.empty()) Line().at(column, "\"" + it.label + "\"").write();
  if (!details) return 0;
  write_header(it, column);
  // A failed member read still gets the blank separator line below before its status is returned.
  Status s = it.kind == kMemberKind ? write_member(it, column) : 0;
  Line().write();
  return s;
}

// An output entry: one item from its properties.
Status dump_output(PathOpen& p, bool details) {
  // The results are read back by position, 2 to 5 below, so the order of this array must not
  // change alone.
  AttributeItem props[] = {item_ptr(attr::positional, p.path), item_i32(attr::access, pathaccess::read | pathaccess::no_follow),
                           item_of(attr::node_size, ty::dbl), item_of(attr::entry_use_count, ty::i32),
                           item_of(attr::entry_created, ty::dbl), item_of(attr::entry_modified, ty::dbl)};
  Status s = send(p.document, sel::properties, std::span<AttributeItem>(props));
  if (failed(s)) return s;
  // kind and depth keep their 0: the lines start at column 0 and no member dump follows.
  DumpItem it;
  it.name.assign(output_path_name(p.path), size_t(p.path->name_length));
  it.number = p.path->current_dir_number;
  const char* label = nullptr;
  int32_t length = 0;
  // A label that cannot be fetched is not an error; it stays empty and dumplog leaves its line
  // out.
  if (p.path->tag && !failed(yolv::yolgstr(p.data->string_manager, p.path->tag, &label, &length)) && label)
    it.label.assign(label, size_t(length));
  it.size = props[2].v.d;
  it.uses = props[3].v.i32;
  it.created = props[4].v.d;
  it.modified = props[5].v.d;
  decode_doc_entry_ext(p.path->entry_header, &it.h);
  it.holder = holder_of(p, p.path);
  return dumplog(it, details);
}

// Any other entry: every item the listing walk delivers.
Status dump_listing(PathOpen& p, int32_t depth_limit, bool details) {
  const std::string path = path_text(p.path);
  AttributeItem attach[] = {item_obj_out(attr::positional), item_text(attr::positional, path),
                            item_i32(attr::walk_order, kListingOrder), item_flag(attr::list_every_item, 1),
                            item_i32(attr::access, pathaccess::read | pathaccess::no_follow),
                            item_i32(attr::depth_limit, depth_limit)};
  Status s = send(p.document, sel::new_iter, std::span<AttributeItem>(attach));
  if (failed(s)) return s;
  Object* iterator = attach[0].v.obj;
  for (;;) {
    AttributeItem next[] = {item_of(attr::positional, ty::flag),  item_of(attr::name, ty::text),
                            item_of(attr::label, ty::text),       item_of(attr::number, ty::i32),
                            item_of(attr::holding_directory, ty::pointer), item_of(attr::entry_depth, ty::i32),
                            item_of(attr::node_size, ty::dbl),     item_of(attr::entry_use_count, ty::i32),
                            item_of(attr::item_kind, ty::i32),     item_of(attr::entry_created, ty::dbl),
                            item_of(attr::entry_modified, ty::dbl), item_of(attr::entry_info, ty::pointer)};
    s = send(iterator, sel::next, std::span<AttributeItem>(next));
    // The first attribute is the flag that tells the walk is over; the other values are not used
    // then.
    if (failed(s) || item_int(next[0])) break;
    // A status that is neither 0 nor a failure skips this item and goes on with the next.
    if (s != 0) continue;
    DumpItem it;
    it.name.assign(next[1].text_view());
    it.label.assign(next[2].text_view());
    it.number = next[3].v.i32;
    it.holder = stream_of(next[4]);
    it.depth = next[5].v.i32;
    it.size = next[6].v.d;
    it.uses = next[7].v.i32;
    it.kind = next[8].v.i32;
    it.created = next[9].v.d;
    it.modified = next[10].v.d;
    decode_doc_entry_ext(static_cast<const uint8_t*>(next[11].v.ptr), &it.h);
    if (failed(s = dumplog(it, details))) break;
  }
  // Every way out of the loop comes through here, so the iterator is deleted after a failure too.
  host_delete(iterator);
  return failed(s) ? s : 0;
}
}  // namespace

Status doc_dump(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  PathOpen p;
  p.document = self;
  p.data = document_data(self, context);
  Status s = open_item_path(p, in.at(0), pathaccess::read | pathaccess::no_follow);
  if (!failed(s)) {
    doc_entry_ext h{};
    decode_doc_entry_ext(p.path->entry_header, &h);
    const bool details = in.flag(attr::dump_details);
    // An output object has no listing of its own to walk, so it is reported from its properties; a
    // depth limit is read only for the other entries.
    s = (h.type_flags & doctype::object) ? dump_output(p, details)
                                         : dump_listing(p, in.i32(attr::depth_limit, 0), details);
  }
  // The failure is reported while the path is still open, as the report takes p.path; close_path
  // then runs on success and failure alike.
  if (failed(s)) path_failure(p.data, p.path, s);
  close_path(p, false);
  return s;
}
