// The header helpers of a document: reading and rewriting the 120-byte header
// of an entry, one field or key at a time. An entry is named by a directory
// handle, a name (null for the root of the store: its header lives on
// "_storetype_") with its length, and a copy number. A full header that is not
// 120 bytes answers docst::bad_header. The writing helpers refuse a document
// opened for reading (docst::read_only) and write only when the value changes.
#pragma once
#include <cstdint>

#include "destinations/document/document/document_internal.h"

// The short header of system items: version 2, entry_type 0x100.
doc_entry_ext system_item_header();

Status get_header(IsHandle directory, const char* name, int32_t length, int32_t number, doc_entry_ext* header);
Status get_keys(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t keys[kDocEntryKeys]);
Status get_key(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t index, int32_t* key);

Status put_keys(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
                const int32_t keys[kDocEntryKeys]);
Status put_key(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
               int32_t index, int32_t value);
Status put_serial(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
                  int64_t serial);
Status put_app_data(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
                    int32_t app_data);

// Item information (xysinfo with the request); with full_header, an item
// whose attribute data is not 120 bytes answers docst::bad_header.
Status docinfo(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t request,
               bool full_header, StoreInfo* info);
// Attribute update (xysattu). On the root it also sets a given label on the
// store itself, and a rewritten header keeps the stored entry_type.
Status docattu(const DocumentData* d, IsHandle directory, const char* name, int32_t length, int32_t number,
               int32_t selector, const OpenRecord* block);

// The next serial number of the document: read from the root header at the
// first call, raised by one and written back at once, so that a serial is
// never handed out twice even when the process ends without releasing the
// document. store: the document's store, open for update.
Status next_serial(DocumentData* d, IsHandle store, int64_t* serial);
