// RTF.DOCUMENT's file: open (the stream under the temporary sibling name,
// the work store and the heads of its first three members), flush_buf (the
// buffer into a member, characters from 0x80 escaped, or into the stream),
// close (the sibling renamed to the target once the file is complete) and
// renew (the next numbered file, or a new body section in the same file).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/event_in_place.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/document/rtf_head.h"
#include "host/classes/methods.h"
#include "host/core/encodings.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

using textout::item_text_of;

namespace {
constexpr std::string_view kPartSuffix = ".part";
constexpr int32_t kFileTable = 580;
constexpr int32_t kNotOpened = 90;  // "The file %1 could not be opened: %2."
constexpr int32_t kNotWritten = 192;
constexpr std::string_view kStyleSheet = "{\\stylesheet{\\widctlpar\\adjustright\\fs20\\cgrid\\snext0 Normal;}";
constexpr std::string_view kDefaultFont = "{\\*\\cs10\\additive Default Paragraph Font;}";
constexpr int32_t kLineEnd = wflag::line_end;
constexpr int32_t kConvertLine = wflag::convert | wflag::line_end;

// A text item read whole (a long one ends in a zero byte), or nothing.
std::string_view text_of(const AttributeItem* it) {
  return it && it->type == ty::text ? item_text_of(*it) : std::string_view{};
}

// The encoding the file declares: the one named, when the host knows it,
// else the session's.
int32_t file_encoding(std::string_view name) {
  int32_t code = 0;
  if (!name.empty() && !failed(wztxcei(name.data(), size32(name.size()), &code)) && code != 0)
    return code;
  return wztxdyol();
}

void keep_fileref(RtfDocData* d, std::string_view ref) {
  std::memset(d->fileref, ' ', sizeof d->fileref);
  std::memcpy(d->fileref, ref.data(), std::min(ref.size(), sizeof d->fileref));
}

// The stream would name the temporary sibling it cannot create; the user
// named the file, so a folder that cannot take it is reported under that name.
Status check_folder(std::string_view target) {
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (folder.empty()) folder = ".";
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return 0;
  xpmlog(kFileTable, kNotOpened, {std::string(target), std::strerror(errno)});
  return st::reported;
}

// The parent opens the stream; a file given by its path is written under its
// temporary sibling's name, the item put back as it was afterwards.
Status open_stream(Object* self, ClassRecord* context, RtfDocData* d, const ev::open& in, int32_t count,
                   AttributeItem* items) {
  AttributeItem* path = in.file_name.item();
  std::string part;
  const AttributeItem given = path ? *path : AttributeItem{};
  if (path && path->type == ty::text && !item_text_of(*path).empty()) {
    if (Status s = check_folder(item_text_of(*path)); failed(s)) return s;
    part = std::string(item_text_of(*path)) + std::string(kPartSuffix);
    *path = item_text(path->id, part);
  }
  Status s = send_to(self, context->parent, sel::open, rtf_items(count, items));
  if (path) *path = given;
  if (failed(s) || part.empty()) return s;
  // The stream resolved the name: the target is that name without the suffix.
  std::string written(textout::owned_view(d->file_name));
  if (written.size() > kPartSuffix.size() && written.ends_with(kPartSuffix)) {
    std::string target = written.substr(0, written.size() - kPartSuffix.size());
    d->file = new RtfFile(target);
    if (Status held = d->file->hold("RTF"); failed(held)) {
      d->complete = 0;
      send(self, sel::close);  // the part goes; the target stays as it is
      return held;
    }
    return textout::owned_set(self->pool, &d->file_name, target);
  }
  return s;
}

Status write_heads(Object* self, RtfDocData* d, std::string_view sheet) {
  RtfDocSink fonts(self, rtftarget::fonts);
  Status s = fonts.put(rtf_header(*d->charset), kLineEnd);
  if (!failed(s)) s = fonts.put("{\\fonttbl", kConvertLine);
  if (!failed(s)) s = fonts.flush();
  RtfDocSink colours(self, rtftarget::colors);
  if (!failed(s)) s = colours.put("{\\colortbl;", kConvertLine);
  if (!failed(s)) s = colours.flush();
  RtfDocSink styles(self, rtftarget::styles);
  if (!failed(s)) s = styles.put(kStyleSheet, wflag::convert);
  if (!failed(s) && !sheet.empty()) s = styles.put(sheet, 0);
  if (!failed(s)) s = styles.put(kDefaultFont, kConvertLine);
  if (!failed(s)) s = styles.flush();
  return s;
}

bool ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The length of the run of bytes below 0x80 that starts at `from`, eight
// bytes at a time: every flush of a table's rows is looked through.
size_t ascii_run(std::string_view bytes, size_t from) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = from;
  for (uint64_t word = 0; i + sizeof word <= bytes.size(); i += sizeof word) {
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if (word & kHighBits) break;
  }
  while (i < bytes.size() && ascii(bytes[i])) ++i;
  return i;
}

// Bytes from 0x80 as the file's code page writes them; the rest as they are.
// The bytes themselves when there is nothing to convert, else `out`.
std::string_view escaped(const RtfCharset& charset, std::string_view bytes, std::string& out) {
  size_t i = ascii_run(bytes, 0);
  if (i == bytes.size()) return bytes;
  out.assign(bytes.substr(0, i));
  while (i < bytes.size()) {
    size_t used = 1;
    out += charset.upper_chars(bytes.substr(i), &used);
    i += used;
    const size_t run = ascii_run(bytes, i);
    out.append(bytes.substr(i, run - i));
    i = run;
  }
  return out;
}

// Where a flush goes: the target named by the call, else the body while the
// work store is open, else the stream.
int32_t flush_target(const RtfDocData* d, int32_t count, AttributeItem* items) {
  for (int32_t i = 0; items && i < count; ++i)
    if (items[i].id == 0 && items[i].type == ty::i32) {
      const int32_t v = items[i].v.i32;
      return v >= rtftarget::fonts && v <= rtftarget::body ? v : rtftarget::stream;
    }
  return d->store && d->store->is_open() ? rtftarget::body : rtftarget::stream;
}
}  // namespace

YOL_METHOD(rtfdoc_open) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  // The path may come in a continuation anywhere in the list: read as the
  // text document it opens through will read it.
  const auto in = ev::read_in_place<ev::open>(count, items);
  if (failed(in.status)) return in.status;
  d->fileref[0] = '\0';
  if (const std::string_view ref = text_of(in.fileref.item()); !ref.empty()) keep_fileref(d, ref);
  d->stream_utf16_option = 1;
  delete d->file;
  d->file = nullptr;
  Status s = open_stream(self, context, d, in, count, items);
  if (failed(s)) return s;
  delete d->charset;
  d->charset = new RtfCharset(RtfCharset::for_session(file_encoding(text_of(in.encoding_name.item()))));
  if (!d->store) d->store = new RtfWorkStore;
  if (failed(s = d->store->open())) return s;
  d->complete = 0;
  rtf_reset_tables(self);
  s = write_heads(self, d, text_of(in.wordstyle.item()));
  d->target = rtftarget::body;
  d->flush_argument = rtftarget::body;
  return s;
}

YOL_METHOD(rtfdoc_flush_buf) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  const int32_t target = flush_target(d, count, items);
  if (target == rtftarget::stream) {
    return send_to(self, context->parent, sel::flush_buf, item_i32(attr::everything, 1));
  }
  TextBuffer& b = d->output;
  if (b.fill <= 0) return 0;
  static const RtfCharset plain;
  std::string converted;
  const std::string_view text =
      escaped(d->charset ? *d->charset : plain, std::string_view(b.bytes, size_t(b.fill)), converted);
  const Status s = d->store->put(static_cast<RtfWorkStore::Member>(target), text);
  b.fill = 0;
  d->last_line_end = 0;
  return s;
}

// The stream is closed by the parent; then the file takes its name, or,
// never completed, its temporary sibling goes.
YOL_METHOD(rtfdoc_close) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  if (!d->open) return 0;
  AttributeItem created = item_of(attr::stream_created, ty::i32);
  if (Object* stream = d->own_stream.object; !stream || failed(send(stream, sel::get_attrs, created)))
    created.v.i32 = 0;
  Status s = send_to(self, context->parent, sel::close, rtf_items(count, items));
  std::unique_ptr<RtfFile> file(d->file);
  d->file = nullptr;
  if (!file) return s;
  if (failed(s) || !d->complete) {
    file->abandon();
    return s;
  }
  s = file->commit();
  if (status_is(s, st::reported)) return s;
  if (failed(s)) {
    xpmlog(kFileTable, kNotWritten);
    return st::reported;
  }
  return item_int(created) ? rtfdoc_announce(self, rtf_notice::finished) : 0;
}

namespace {
// The file after this one: its number one more (1 when it had none).
std::string next_file_name(std::string_view name) {
  int64_t number = -1;
  const char* stem = nullptr;
  const char* extension = nullptr;
  int32_t stem_length = 0, extension_length = 0;
  if (failed(yolv::yolext(0, name.data(), size32(name.size()), &number, &stem, &stem_length, &extension,
                          &extension_length)))
    return rtf_next_file_name(name, -1, "");
  return rtf_next_file_name(std::string_view(stem, size_t(stem_length)), number,
                            std::string_view(extension, size_t(extension_length)));
}

std::string adapter_text(Object* adapter, int16_t id) {
  AttributeItem it = item_of(id, ty::text);
  if (!adapter || failed(send(adapter, sel::get_attrs, it)) || it.status != 0) return {};
  return std::string(item_text_of(it));
}

// A renew that names a file (or the next numbered one) starts a new file;
// any other starts a new body section in the same file.
bool wants_new_file(const ev::renew& in) {
  return in.stride || in.file_fileref || in.file_path || in.file_catalog || in.lstpipe;
}

Status logged(Status s) {
  if (failed(s) && !status_is(s, st::reported)) xprrlog(0, s);
  return s;
}

// The current file is completed and the next one opened: the numbered one
// after it (item 133), or the one the caller names.
Status next_file(Object* self, ClassRecord* context, RtfDocData* d, const ev::renew& in, int32_t count,
                 AttributeItem* items) {
  Status s = send(self, sel::doc_end);
  if (failed(s) || failed(s = send(self, sel::close))) return logged(s);
  const bool numbered = static_cast<bool>(in.stride);
  // The open reads its items after the first, which new's call holds the
  // object in: a placeholder takes its place.
  std::vector<AttributeItem> list = {item_of(0, ty::i32)};
  std::vector<std::string> texts;
  texts.reserve(4);  // the items view the texts: they must not move
  if (numbered) {
    texts.push_back(next_file_name(textout::owned_view(d->file_name)));
    list.insert(list.end(), {item_text(attr::file_path, texts.back()), item_obj(attr::style, d->style.object),
                             item_obj(attr::string_manager, d->strings), item_obj(attr::adapter, d->adapter)});
    for (int16_t id : {attr::translation_table, attr::record_separator, attr::encoding_name}) {
      texts.push_back(adapter_text(d->adapter, id));
      if (!texts.back().empty()) list.push_back(item_text(id, texts.back()));
    }
  } else {
    list.insert(list.end(), items, items + count);
  }
  if (failed(s = send_to(self, context->parent, sel::renew, std::span(list)))) return logged(s);
  if (failed(s = send(self, sel::open, std::span(list)))) return logged(s);
  // The new file's page follows the options as they stand now.
  if (d->creation && failed(s = rtfdoc_make_globals(self))) return logged(s);
  if (numbered && failed(s = send(self, sel::doc_start, item_text(attr::style, "Body")))) return logged(s);
  return d->adapter ? logged(send(d->adapter, sel::page)) : 0;
}

// A new body section in the same file: the document's start is not written
// again when the adapter starts the document that follows.
Status body_section(Object* self, ClassRecord* context, RtfDocData* d, int32_t count, AttributeItem* items) {
  Status s = send_to(self, context->parent, sel::doc_end);
  if (failed(s)) return logged(s);
  std::vector<AttributeItem> list = {item_i32(attr::clear_first, 0)};
  list.insert(list.end(), items, items + count);
  if (failed(s = send_to(self, context->parent, sel::renew, std::span(list)))) return logged(s);
  if (failed(s = send_to(self, context->parent, sel::doc_start, item_text(attr::style, "Body")))) return logged(s);
  d->skip_start = 1;
  return 0;
}
}  // namespace

YOL_METHOD(rtfdoc_renew) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  // The items read here are of any type; the fault of another item of the
  // row is the parent's to answer, at the point it answers it today.
  const auto in = ev::read<ev::renew>(count, items);
  if (Object* strings = in.string_manager.obj()) d->strings = strings;
  return wants_new_file(in) ? next_file(self, context, d, in, count, items)
                            : body_section(self, context, d, count, items);
}
