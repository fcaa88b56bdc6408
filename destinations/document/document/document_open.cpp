// open 708: the store is opened, or made, by the access mode, and closed again.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "destinations/document/document/document_internal.h"
#include "destinations/document/document/document_name.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/notices.h"
#include "destinations/document/document/store_layout.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

namespace {
constexpr int32_t kStatusBits = 0x3FFFFF;

struct OpenRequest {
  int32_t mode;
  bool no_notices;
  bool has_label;
  std::string_view label;
  bool hidden;
  bool temporary;
};

OpenRequest request_from(const DocumentData* d, const Items& in) {
  OpenRequest r{};
  r.mode = in.has(attr::access) ? in.i32(attr::access) : (d->mode < 0 ? -d->mode : d->mode);
  r.no_notices = in.flag(attr::no_notices);
  r.has_label = in.has(attr::label);
  r.label = in.text(attr::label);
  r.hidden = in.flag(attr::hidden);
  r.temporary = in.flag(attr::temporary_document);
  return r;
}

// Probes whether another holder has the store: the store opened for update
// (never made) and closed again. *exists: whether the store is there.
Status probe(const DocumentData* d, int32_t mode, bool* exists) {
  IsHandle store = 0;
  Status s = open_document_store(document_name(d), is_access::update | is_access::no_create, &store);
  *exists = !failed(s) && !status_is(s, is_st::store_absent);
  if (!failed(s) && *exists) xysclos(store, 0);
  if (!failed(s)) return 0;
  if (status_is(s, is_st::access)) {  // a library that cannot be written: only reading may go on
    *exists = true;
    return mode == docmode::read ? 0 : s;
  }
  if (status_is(s, is_st::in_use) && mode == docmode::read) {  // another holder writing: reading goes on
    *exists = true;
    return 0;
  }
  // A store another holder keeps, or a file that is no item store at all.
  const bool held = status_is(s, is_st::in_use) || status_is(s, is_st::io_failed);
  return held && mode != docmode::read ? docst::in_use : s;
}

// Mode 2 over an existing document: its root header, with serial 1, goes with
// the deletion notice.
void notice_replaced(const DocumentData* d) {
  IsHandle store = 0;
  if (failed(open_document_store(document_name(d), is_access::read, &store))) return;
  doc_entry_ext root{};
  if (!failed(get_header(store, nullptr, 0, 0, &root))) {
    root.serial = 1;
    uint8_t bytes[kDocEntryHeaderSize];
    encode_doc_entry_ext(root, bytes);
    document_notice(docnotice::deleted, document_name(d), "\\", bytes);
  }
  xysclos(store, 0);
}

// A temporary document without a member name ("Work."): the store makes its
// own name in the default library, and the document takes it.
bool names_itself(const DocumentData* d) { return d->name_length > 0 && d->name[d->name_length - 1] == '.'; }

Status take_store_name(DocumentData* d, IsHandle store) {
  StoreInfo info{};
  Status s = xysinfo(store, &info, nullptr, -1, 0, is_info::suffix);
  if (failed(s)) return s;
  const std::string member = capitalised_name(std::string(info.store_name, size_t(info.store_name_length)));
  if (d->name_length + size32(member.size()) > kDocNameMax) return docst::bad_name;
  std::memcpy(d->name + d->name_length, member.data(), member.size());
  d->name_length += size32(member.size());
  return 0;
}

// A document just made: its state starts afresh, and the creation is told.
Status created(DocumentData* d, const OpenRequest& r, const doc_entry_ext& root) {
  d->serial = 0;
  d->label_read = 0;
  if (!r.no_notices) {
    uint8_t bytes[kDocEntryHeaderSize];
    encode_doc_entry_ext(root, bytes);
    document_notice(docnotice::created, document_name(d), "\\", bytes);
  }
  return 0;
}

// Everything directly below a directory handle goes.
Status empty_directory(IsHandle directory) {
  std::vector<std::pair<std::string, int32_t>> items;
  DirectoryRecord record;
  Status s = 0;
  while ((s = itemstore_next_entry(directory, &record)) == 0)
    items.emplace_back(std::string(record.name, record.name_length), record.number);
  if (s != is_st::end) return failed(s) ? s : is_st::bad_request;
  for (const auto& [name, number] : items) {
    s = xysdel(directory, name.data(), size32(name.size()), number);
    if (failed(s)) return s;
  }
  return 0;
}

// An existing document is replaced in one transaction: emptied, given a new
// store's attributes and the new frame. A failure rolls all of it back and
// leaves the old document as it was.
Status replace_existing(DocumentData* d, const OpenRequest& r, const doc_entry_ext& root) {
  IsHandle store = 0;
  Status s = open_document_store(document_name(d), is_access::update | is_access::no_create, &store);
  if (failed(s)) return s;
  IsHandle top = 0;
  s = xysopen(store, &top, "", 0, nullptr, is_kind::directory, is_access::update, nullptr);
  if (!failed(s)) s = empty_directory(top);
  if (!failed(s)) {
    OpenRecord attributes{};
    attributes.info = kNewStoreData;
    attributes.info_length = sizeof kNewStoreData;
    attributes.label = r.label.data();
    attributes.label_length = size32(r.label.size());
    s = xysattu(top, nullptr, -1, 0, is_attr::info | is_attr::label, &attributes);
  }
  if (!failed(s)) s = write_document_layout(store, root, r.label);  // joins the open transaction
  if (top) {
    Status c = xysclos(top, failed(s) ? is_close::abandon : is_close::keep);
    if (!failed(s)) s = c;
  }
  Status c = xysclos(store, is_close::keep);
  return failed(s) ? s : c;
}

Status create(DocumentData* d, const OpenRequest& r, bool exists) {
  if (exists && !names_itself(d)) {
    const doc_entry_ext root = new_root_header(r.temporary);
    Status s = replace_existing(d, r, root);
    if (failed(s)) return s;
    return created(d, r, root);
  }
  OpenRecord record{};
  record.info = kNewStoreData;
  record.info_length = sizeof kNewStoreData;
  record.label = r.label.data();
  record.label_length = size32(r.label.size());
  IsHandle store = 0;
  const bool own_name = names_itself(d);
  Status s = open_document_store(own_name ? "." : document_name(d), is_access::write_new | is_access::no_create,
                                 &store, &record);
  if (failed(s)) return s;
  if (own_name) {
    Status t = take_store_name(d, store);
    if (failed(t)) {
      xysclos(store, is_close::delete_store);
      return t;
    }
  }
  if (s > 0) s = static_cast<Status>(0x80000000u | (static_cast<uint32_t>(s) & kStatusBits));
  const doc_entry_ext root = new_root_header(r.temporary);
  if (!failed(s)) s = write_document_layout(store, root, r.label);
  // A store without its frame would be refused as damaged from now on: a
  // creation that could not write the frame takes the store away again.
  Status c = xysclos(store, failed(s) ? is_close::delete_store : is_close::keep);
  if (failed(s) || failed(c)) return failed(s) ? s : c;
  return created(d, r, root);
}

// Mode 8: what was given of label, hidden flag and temporary flag goes into
// the root header and the store.
Status update_root(DocumentData* d, IsHandle store, const OpenRequest& r, const doc_entry_ext& root) {
  Status s = 0;
  if (r.has_label) {
    OpenRecord block{};
    block.label = r.label.data();
    block.label_length = size32(r.label.size());
    s = docattu(d, store, nullptr, 0, 0, is_attr::label, &block);
    d->label_read = 0;
  }
  if (!failed(s) && r.hidden) s = put_app_data(d, store, nullptr, 0, 0, root.app_data | dochdr::hidden);
  if (!failed(s) && r.temporary && root.type_flags != dochdr::system_item) {
    doc_entry_ext changed = root;
    changed.type_flags = dochdr::system_item;
    uint8_t bytes[kDocEntryHeaderSize];
    encode_doc_entry_ext(changed, bytes);
    OpenRecord block{};
    block.info = bytes;
    block.info_length = kDocEntryHeaderSize;
    s = xysattu(store, kStoreTypeMember, sizeof kStoreTypeMember - 1, 0, is_attr::info, &block);
  }
  return s;
}

// Modes 0, 1 and 8: the frame is checked; mode 8 writes what was given.
Status open_existing(DocumentData* d, const OpenRequest& r, int32_t mode) {
  IsHandle store = 0;
  const int32_t access = mode == docmode::read ? is_access::read : is_access::update | is_access::no_create;
  Status s = open_document_store(document_name(d), access, &store);
  if (status_is(s, is_st::store_absent)) return is_st::not_found;
  if (failed(s)) return s;
  doc_entry_ext root{};
  s = check_document_layout(store, &root);
  if (!failed(s) && mode == docmode::update) {
    const int32_t kept = d->mode;
    d->mode = mode;  // the changes below are this open's own
    s = update_root(d, store, r, root);
    d->mode = kept;
  }
  Status c = xysclos(store, 0);
  return failed(s) ? s : c;
}

bool known_mode(int32_t mode) {
  switch (mode) {
    case docmode::as_stored: case docmode::read: case docmode::write: case docmode::update:
    case docmode::update_or_create: return true;
    default: return false;
  }
}

Status open_by_mode(DocumentData* d, const OpenRequest& r, int32_t* mode) {
  if (names_itself(d)) {  // nothing of that name can exist yet
    if (*mode != docmode::write && *mode != docmode::update_or_create) return is_st::not_found;
    *mode = docmode::write;
    return create(d, r, false);
  }
  bool exists = false;
  Status s = probe(d, *mode, &exists);
  if (failed(s)) return s;
  if (*mode == docmode::update || *mode == docmode::update_or_create) {
    if (exists) *mode = docmode::update;
    else if (*mode == docmode::update) return is_st::not_found;
    else *mode = docmode::write;
  }
  if (*mode == docmode::as_stored && !exists) return is_st::not_found;
  if (*mode == docmode::write) {
    if (exists && !r.no_notices) notice_replaced(d);
    return create(d, r, exists);
  }
  Status o = open_existing(d, r, *mode);
  if (*mode == docmode::as_stored) *mode = docmode::update;
  return o;
}
}  // namespace

Status open_document_store(std::string_view name, int32_t access, IsHandle* store, OpenRecord* record) {
  *store = 0;
  return xysopen(0, store, name.data(), size32(name.size()), nullptr, is_kind::store, access, record);
}

Status document_open(DocumentData* d, int32_t count, AttributeItem* items) {
  Items in(count, items);
  const OpenRequest r = request_from(d, in);
  if (!known_mode(r.mode)) {
    wrmksub({"", std::to_string(r.mode)});
    host_log_error("Document " + std::string(document_name(d)) + ": access mode " + std::to_string(r.mode) +
                   " is not one of 0, 1, 2, 8 and 10.");
    return docst::bad_name;
  }
  int32_t mode = r.mode;
  Status s = open_by_mode(d, r, &mode);
  if (failed(s)) return document_failure(d, s);
  d->mode = d->mode < 0 ? -mode : mode;
  return s;
}
