// YOL.STREAM_CATALOG: writes a document's lines as the records of a catalog
// entry, one record a line. The entry is written as a whole at close.
#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/stream_setups.h"
#include "destinations/generic/text/streams.h"
#include "host/stores/catalog_entries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/session_trace.h"

namespace {
using textout::owned_view;

constexpr Status kNotAnEntry = st::make(0x801220E8u);

// The base must stay first, because the methods of YOL.STREAM read the same data block as a plain
// StreamData. The catalog and entry handles are both set while the entry is open and both null
// otherwise. The pending text holds the bytes after the last newline, not yet translated.
struct CatalogStreamData {
  StreamData base;
  textout::OwnedText path;  // 784: library.catalog
  CatalogHandle* catalog;
  EntryHandle* entry;
  textout::OwnedText pending;
};

CatalogStreamData* data(Object* o) { return data_of<CatalogStreamData>(o, o->cls); }

// A two-level name: library.catalog or entry.type.
Status two_parts(std::string_view name, std::string_view* first, std::string_view* second) {
  std::string_view parts[3];
  int32_t count = 0;
  if (Status s = znamdiv(name, 2, parts, &count); failed(s)) return s;
  // A name that does not come apart into exactly two parts is refused, so both outputs are set
  // only on success.
  if (count != 2) return file_st::bad_request;
  *first = parts[0];
  *second = parts[1];
  return 0;
}

// Fills a fixed field of 8 bytes with no terminating zero: WORK gets four blanks behind it, and a
// longer text is cut after 8 bytes.
void pad8(char out[8], std::string_view text) {
  std::memset(out, ' ', 8);
  std::memcpy(out, text.data(), text.size() < 8 ? text.size() : 8);
}

Status text_of(Object* o, int16_t id, std::string* out) {
  AttributeItem it = item_of(id, ty::text);
  Status s = send(o, sel::get_attrs, std::span(&it, 1));
  // The text is copied into the caller's string, so it no longer depends on the object that
  // answered.
  if (!failed(s)) out->assign(textout::item_text_of(it));
  return s;
}

// The catalog's name: item 784, or the path of the naming object, which must
// name a catalog entry.
Status catalog_name(const Items& in, std::string_view entry, std::string* out) {
  if (in.has(attr::stream_path)) {
    out->assign(in.text(attr::stream_path));
    return 0;
  }
  Object* namer = in.obj(attr::adapter);
  AttributeItem kind = item_of(attr::path_kind, ty::i32);
  // The naming object is accepted only if it exists, answers the question and says that its path
  // is a catalog name. Otherwise a message with the entry's name is issued and no stream is made.
  if (!namer || failed(send(namer, sel::get_attrs, std::span(&kind, 1))) || kind.v.i32 != attr::catalog_name) {
    wrmksub({"", std::string(entry)});
    return kNotAnEntry;
  }
  return text_of(namer, attr::path, out);
}

// Opens the catalog, then the entry in it for writing; held open until close.
Status open_entry(Object* obj, CatalogStreamData* d, std::string_view catalog, std::string_view entry) {
  std::string_view library, cat, name, type;
  // Both names are taken apart before anything is opened, so a malformed one leaves no handle
  // behind.
  if (Status s = two_parts(catalog, &library, &cat); failed(s)) return s;
  if (Status s = two_parts(entry, &name, &type); failed(s)) return s;
  char library8[8], type8[8];
  pad8(library8, library);
  pad8(type8, type);
  if (Status s = xlopen(library8, cat, catalog_access::write, &d->catalog); failed(s)) return s;
  if (Status s = xlmopen(d->catalog, name, type8, entry_mode::write, &d->entry); failed(s)) {
    // The catalog must be closed here: catalog_close returns at once when there is no entry, so
    // the handle would otherwise stay open.
    xlclose(d->catalog);
    d->catalog = nullptr;
    return s;
  }
  // If storing a name fails, both handles are still open. catalog_new then deletes the stream, and
  // catalog_delete closes them by way of close.
  Status s = textout::owned_set(obj->pool, &d->path, catalog);
  if (!failed(s)) s = textout::owned_set(obj->pool, &d->base.name, entry);
  return s;
}

Status catalog_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  // The entry's name comes from the name item, and from the catalog_name item only when the first
  // is absent.
  const std::string_view entry = in.has(attr::name) ? in.text(attr::name) : in.text(attr::catalog_name);
  std::string catalog;
  // Settled before the parent's new runs, so a request without a usable catalog fails with no
  // object to clean up.
  if (Status s = catalog_name(in, entry, &catalog); failed(s)) return s;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || !items[0].v.obj) return s;
  Object* obj = items[0].v.obj;
  if (Status t = open_entry(obj, data(obj), catalog, entry); failed(t)) {
    // The delete also releases whatever open_entry managed to open, and clearing item 0 keeps the
    // dead stream from the caller.
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return t;
  }
  return s;
}

// Translates the line in place, so the caller's string is changed, and writes it as a single
// record without its newline.
Status write_line(CatalogStreamData* d, std::string& line) {
  if (d->base.table) wzsttbl(line.data(), int64_t(line.size()), d->base.table);
  const RecordDescriptor record{line.data(), int32_t(line.size())};
  return xlmwrit(d->entry, &record, 1);
}

Status catalog_write(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return stream_refuse("%zstreamWrite: require 2 received %d parms", count);
  CatalogStreamData* d = data(self);
  const char* bytes = static_cast<const char*>(items[0].v.ptr);
  int64_t length = textout::item_value(items[1]);
  // An empty write succeeds even after close; only a write with bytes needs an open entry.
  if (length <= 0 || !bytes) return 0;
  if (!d->entry) return file_st::bad_request;
  Status s = 0;
  // Each pass handles one line. Writing "ab\ncd" stores the record ab and leaves cd pending; a
  // following "e\n" then stores cde. Two newlines in a row give a record of length 0.
  while (length > 0) {
    const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', size_t(length)));
    const int64_t n = lf ? lf - bytes : length;
    // A partial line adds to the pending one: lines cut across writes stay whole.
    std::string line(owned_view(d->pending));
    line.append(bytes, size_t(n));
    if (!lf) return textout::owned_set(self->pool, &d->pending, line);
    // Cleared before the record is written, so a line whose write fails is not written again at
    // close.
    textout::owned_set(self->pool, &d->pending, "");
    if (failed(s = write_line(d, line))) return s;
    // The extra 1 skips the newline itself.
    bytes += n + 1;
    length -= n + 1;
  }
  return s;
}

// Writes an unterminated last line, then stores the entry.
Status catalog_close(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  CatalogStreamData* d = data(self);
  // A second close does nothing, which lets catalog_delete send close whether or not the caller
  // has already done so.
  if (!d->entry) return 0;
  Status s = 0;
  if (d->pending.length > 0) {
    std::string line(owned_view(d->pending));
    s = write_line(d, line);
    textout::owned_set(self->pool, &d->pending, "");
  }
  // The entry is closed before the catalog that holds it, and both are closed even when writing
  // the last line failed.
  Status c = xlmclos(d->entry);
  xlclose(d->catalog);
  d->entry = nullptr;
  d->catalog = nullptr;
  // A failed last write takes precedence over the status of closing the entry.
  return failed(s) ? s : c;
}

// Serves as the open method: catalog_new has already opened the entry, so there is nothing left to
// do but answer success.
Status catalog_nothing(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

Status catalog_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  CatalogStreamData* d = data(self);
  // Close comes first because it may still write the pending line, which needs the pending text,
  // the translation table and the pool. The parent's delete then frees the table and the base
  // texts.
  send(self, sel::close);
  textout::owned_free(self->pool, &d->path);
  textout::owned_free(self->pool, &d->pending);
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// Only new, open, write, close and delete do their work here. Reading, seeking, copying and
// setting a size are bound to the refusing methods of the base, in place of its silent copy_into.
constexpr Method kMethods[] = {
    {sel::new_, session_traced<catalog_new>, Bind::class_method},      {sel::write, session_traced<catalog_write>, Bind::instance},
    {sel::open, session_traced<catalog_nothing>, Bind::instance},      {sel::close, session_traced<catalog_close>, Bind::instance},
    {sel::read, session_traced<stream_copy_refused>, Bind::instance},  {sel::seek, session_traced<stream_copy_refused>, Bind::instance},
    {sel::copy_into, session_traced<stream_copy_refused>, Bind::instance}, {sel::setsize, session_traced<stream_size_refused>, Bind::instance},
    {sel::delete_, session_traced<catalog_delete>, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkstrcld(ClassRequest* request) {
  return setup_class(request, {"YOL", "STREAM_CATALOG", "YOL.STREAM", kModules, {}, int32_t(sizeof(CatalogStreamData))},
                     kMethods);
}
