// Reading and rewriting entry headers.
#include "destinations/document/document/entry_header.h"

#include <cstdint>
#include <cstring>

#include "destinations/document/document/storage_support.h"
#include "destinations/document/document/store_layout.h"
#include "host/core/assert.h"

namespace {
// The item that holds an entry's header: the root's is "_storetype_".
struct HeaderItem {
  // Borrowed from the caller or from the constant, so it must stay valid as long as this value is
  // used.
  const char* name;
  int32_t length;
  int32_t number;
  // Kept because docattu treats the root differently once its name has been replaced.
  bool root;
};
HeaderItem header_item(const char* name, int32_t length, int32_t number) {
  // For a null name the length and number given are ignored; the 1 taken off drops the constant's
  // closing zero.
  if (!name) return {kStoreTypeMember, sizeof kStoreTypeMember - 1, 0, true};
  return {name, length, number, false};
}

Status write_header(IsHandle directory, const HeaderItem& item, const doc_entry_ext& header) {
  // The record only points at these bytes, so they have to live until xysattu returns.
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(header, bytes);
  OpenRecord block{};
  block.info = bytes;
  block.info_length = kDocEntryHeaderSize;
  return xysattu(directory, item.name, item.length, item.number, is_attr::info, &block);
}

// Reads the header, lets `change` alter it, and writes it back when it did.
template <class Change>
Status rewrite(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
               Change change) {
  // Checked before anything is read, so a document open for reading is refused even when the value
  // would not change.
  Status s = verify_write(d);
  if (failed(s)) return s;
  doc_entry_ext header{};
  s = get_header(directory, name, length, number, &header);
  if (failed(s)) return s;
  // The callback answers whether it altered the header; on false the store is left alone and the
  // call succeeds.
  if (!change(header)) return 0;
  return write_header(directory, header_item(name, length, number), header);
}

// Guards the key array: an index from 0 to kDocEntryKeys - 1 passes.
bool valid_index(int32_t index) { return index >= 0 && index < kDocEntryKeys; }
}  // namespace

doc_entry_ext system_item_header() {
  doc_entry_ext h{};
  h.version = dochdr::version;
  h.type_flags = dochdr::system_item;
  return h;
}

Status docinfo(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t request,
               bool full_header, StoreInfo* info) {
  const HeaderItem item = header_item(name, length, number);
  // Cleared first, so a failed request leaves zeros rather than old contents.
  std::memset(info, 0, sizeof *info);
  Status s = xysinfo(directory, info, item.name, item.length, item.number, request);
  if (failed(s)) return s;
  // The length is compared only on request. get_header does ask for it, so a block of another
  // length is answered as bad_header and never decoded.
  return full_header && info->info_length != kDocEntryHeaderSize ? docst::bad_header : s;
}

Status get_header(IsHandle directory, const char* name, int32_t length, int32_t number, doc_entry_ext* header) {
  StoreInfo info;
  Status s = docinfo(directory, name, length, number, is_info::data, true, &info);
  if (failed(s)) return s;
  decode_doc_entry_ext(info.info, header);
  return 0;
}

Status get_keys(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t keys[kDocEntryKeys]) {
  doc_entry_ext header{};
  Status s = get_header(directory, name, length, number, &header);
  // On failure the caller's array is left untouched; get_key does the same with its single value.
  if (!failed(s)) std::memcpy(keys, header.keys, sizeof header.keys);
  return s;
}

Status get_key(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t index, int32_t* key) {
  // An index out of range is answered before the store is read.
  if (!valid_index(index)) return docst::bad_name;
  doc_entry_ext header{};
  Status s = get_header(directory, name, length, number, &header);
  if (!failed(s)) *key = header.keys[index];
  return s;
}

Status put_keys(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
                const int32_t keys[kDocEntryKeys]) {
  return rewrite(d, directory, name, length, number, [&](doc_entry_ext& h) {
    // The size comes from h.keys because the keys parameter is only a pointer. One differing key
    // is enough to rewrite the whole header.
    if (std::memcmp(h.keys, keys, sizeof h.keys) == 0) return false;
    std::memcpy(h.keys, keys, sizeof h.keys);
    return true;
  });
}

Status put_key(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
               int32_t index, int32_t value) {
  if (!valid_index(index)) return docst::bad_name;
  return rewrite(d, directory, name, length, number, [&](doc_entry_ext& h) {
    // Setting key 3 to 7 when it already holds 7 writes nothing.
    if (h.keys[index] == value) return false;
    h.keys[index] = value;
    return true;
  });
}

namespace {
// One header field, written only when it changes.
template <class T>
Status put_field(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
                 T doc_entry_ext::*field, T value) {
  // The member pointer lets one function serve fields of different widths; field and value must
  // have exactly the same type, as T is deduced from both.
  return rewrite(d, directory, name, length, number, [&](doc_entry_ext& h) {
    if (h.*field == value) return false;
    h.*field = value;
    return true;
  });
}
}  // namespace

Status put_serial(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
                  int64_t serial) {
  return put_field(d, directory, name, length, number, &doc_entry_ext::serial, serial);
}

Status put_app_data(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
                    int32_t app_data) {
  return put_field(d, directory, name, length, number, &doc_entry_ext::app_data, app_data);
}

Status docattu(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
               int32_t selector, const OpenRecord* block) {
  Status s = verify_write(d);
  if (failed(s)) return s;
  const HeaderItem item = header_item(name, length, number);
  // A shallow copy: the header pointer may be replaced below without altering the caller's block.
  OpenRecord change = *block;
  // Declared outside the condition because change.info may point here until the update is done.
  uint8_t bytes[kDocEntryHeaderSize];
  if (item.root && (selector & is_attr::info) && block->info_length == kDocEntryHeaderSize) {
    doc_entry_ext stored{}, given{};
    s = get_header(directory, name, length, number, &stored);
    if (failed(s)) return s;
    decode_doc_entry_ext(static_cast<const uint8_t*>(block->info), &given);
    // Whatever entry type the caller gives for the root, the stored one wins; the other fields are
    // taken as given.
    given.type_flags = stored.type_flags;
    encode_doc_entry_ext(given, bytes);
    change.info = bytes;
  }
  s = xysattu(directory, item.name, item.length, item.number, selector, &change);
  // Only a root label needs a second step; everything else is finished here.
  if (failed(s) || !item.root || !(selector & is_attr::label)) return s;
  OpenRecord label{};
  label.label = block->label;
  label.label_length = block->label_length;
  // A null name with length -1 addresses the store itself, while the call above has set the label
  // on the root's header item.
  return xysattu(directory, nullptr, -1, 0, is_attr::label, &label);
}

Status next_serial(DocumentData* d, IsHandle store, int64_t* serial) {
  Status s = verify_write(d);
  if (failed(s)) return s;
  // 0 stands for not read yet. A document whose stored serial is 0 passes here as well, and after
  // its first serial the cached value is used.
  if (d->serial == 0) {
    doc_entry_ext root{};
    s = get_header(store, nullptr, 0, 0, &root);
    if (failed(s)) return s;
    // A serial is never negative, so such a root is reported as damaged.
    if (root.serial < 0) return docst::damaged;
    d->serial = root.serial;
  }
  YOL_ASSERT(d->serial >= 0);  // read so, and only raised since
  // A counter at the top of its range cannot go up: the root is damaged, and
  // no serial wraps round to one given before.
  if (d->serial == INT64_MAX) return docst::damaged;
  // The store is written before the cached value goes up: if this fails, no serial is handed out
  // and the next call tries the same one. From a stored 41, 42 is written, cached and returned.
  s = put_serial(d, store, nullptr, 0, 0, d->serial + 1);
  if (failed(s)) return s;
  *serial = ++d->serial;
  return 0;
}
