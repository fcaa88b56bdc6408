// Writing and checking a document's frame.
#include "destinations/document/document/store_layout.h"

#include <cstring>
#include <string>

#include "destinations/document/document/document_internal.h"
#include "destinations/document/document/entry_header.h"

#include "host/core/narrowing.h"

namespace {
// The pools, in the order they are made, below "_sys_".
constexpr const char* kPools[] = {"_systitles_", "_titles_", "_data_", "_bygroups_", "_pages_", "_objs_"};

// Creates the directory by opening it as new and closing it again; the status of the close is the
// result, so a failure there reaches the caller.
Status make_directory(IsHandle parent, std::string_view name, const uint8_t* header) {
  OpenRecord record{};
  record.info = header;
  // Only the leading bytes of the caller's encoded header are stored, which is what makes it a
  // short one.
  record.info_length = kDocEntryShortHeaderSize;
  IsHandle h = 0;
  Status s = xysopen(parent, &h, name.data(), size32(name.size()), nullptr, is_kind::directory,
                     is_access::write_new, &record);
  if (failed(s)) return s;
  return xysclos(h, 0);
}

Status write_store_type(IsHandle root, const doc_entry_ext& header, std::string_view label) {
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(header, bytes);
  OpenRecord record{};
  record.info = bytes;
  record.info_length = kDocEntryHeaderSize;
  record.label = label.data();
  record.label_length = size32(label.size());
  IsHandle m = 0;
  Status s = xysopen(root, &m, kStoreTypeMember, sizeof kStoreTypeMember - 1, nullptr, is_kind::member,
                     is_access::write_new, &record);
  if (failed(s)) return s;
  // This record is the mark that check_document_layout reads back; a change here must be made
  // there too.
  s = xyswrit(m, "i", 1);
  Status c = xysclos(m, 0);
  // The member is closed even after a failed write, and the write's failure is reported ahead of
  // the close's.
  return failed(s) ? s : c;
}

Status write_pools(IsHandle root) {
  // The buffer has full length because the encoder is given room for a whole header, though
  // make_directory keeps only its start.
  uint8_t short_header[kDocEntryHeaderSize];
  encode_doc_entry_ext(system_item_header(), short_header);
  // "_sys_" must exist first, as each pool below is named by a path through it.
  Status s = make_directory(root, "_sys_", short_header);
  for (const char* pool : kPools) {
    if (failed(s)) break;
    s = make_directory(root, "_sys_\\" + std::string(pool), short_header);
  }
  return s;
}
}  // namespace

doc_entry_ext new_root_header(bool temporary) {
  // The zeroed keys stand for empty display and creation orders.
  doc_entry_ext h{};
  h.app_data = dochdr::root_app_data;
  h.version = dochdr::version;
  h.type_flags = temporary ? dochdr::system_item : 0;
  h.serial = 1;
  // check_document_layout answers docst::old_layout for a root whose version2 is lower than this.
  h.version2 = dochdr::layout_version;
  return h;
}

Status write_document_layout(IsHandle store, const doc_entry_ext& root, std::string_view label) {
  // The root opened for writing holds the store's write transaction until its
  // close: everything below commits together.
  IsHandle top = 0;
  Status s = xysopen(store, &top, "", 0, nullptr, is_kind::directory, is_access::update, nullptr);
  if (failed(s)) return s;
  s = write_store_type(top, root, label);
  if (!failed(s)) s = write_pools(top);
  if (failed(s)) {
    // The status of this close is dropped so that the caller gets the failure that stopped the
    // writing.
    xysclos(top, 0);
    return s;
  }
  return xysclos(top, 0);
}

Status check_document_layout(IsHandle store, doc_entry_ext* root) {
  OpenRecord record{};
  IsHandle m = 0;
  Status s = xysopen(store, &m, kStoreTypeMember, sizeof kStoreTypeMember - 1, nullptr, is_kind::member,
                     is_access::read, &record);
  // An item of that name but of another kind counts as missing.
  if (status_is(s, is_st::not_found) || status_is(s, is_st::wrong_kind)) return docst::not_a_document;
  if (failed(s)) return s;
  const int32_t info_length = record.info_length;
  uint8_t bytes[kDocEntryHeaderSize] = {};
  // Copied before the member is read and closed, so that decoding does not depend on the record's
  // pointer afterwards.
  if (info_length == kDocEntryHeaderSize) std::memcpy(bytes, record.info, kDocEntryHeaderSize);
  int32_t one = 0;
  s = xysread(m, "i", &one);
  xysclos(m, 0);
  // No record, one too short, or a number other than 1 all mean the same. This comes before the
  // header length test, so a store without the mark is reported as no document, not as one with a
  // bad header.
  if (s == is_st::end || status_is(s, st::short_read) || (!failed(s) && one != 1)) return docst::not_a_document;
  if (failed(s)) return s;
  if (info_length != kDocEntryHeaderSize) return docst::bad_header;
  // The caller's header is filled even when docst::old_layout is answered; the earlier returns
  // leave it untouched.
  decode_doc_entry_ext(bytes, root);
  return root->version2 < dochdr::layout_version ? docst::old_layout : 0;
}
