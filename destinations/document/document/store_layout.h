// The persisted frame of a document: the root's member "_storetype_" (the
// root header as its attributes, one record "i" 1) and the directory "_sys_"
// with its six pools, each with the short header.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/stores/itemstore.h"
#include "hostcm/entry_keys.h"

inline constexpr char kStoreTypeMember[] = "_storetype_";

// The six bytes a new document store is given as its own attribute data.
inline constexpr uint8_t kNewStoreData[6] = {0xF0, 0x0D, 0x00, 0x00, 0x00, 0x04};

// The root header of a new document; entry_type 0x100 for a temporary one.
doc_entry_ext new_root_header(bool temporary);

// Writes the frame into a store just made, in one transaction: all of it, or
// (when a write fails) none of it.
Status write_document_layout(IsHandle store, const doc_entry_ext& root, std::string_view label);

// Checks an existing document's frame and reads its root header:
// docst::not_a_document when "_storetype_" is missing or does not hold 1,
// docst::bad_header when its header is not 120 bytes, docst::old_layout when
// version2 is below 4; a failure of the store is passed on.
Status check_document_layout(IsHandle store, doc_entry_ext* root);
