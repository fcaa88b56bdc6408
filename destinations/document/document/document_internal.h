// YOL.DOCUMENT inside the module: its instance data, its statuses and the
// routines its methods share.
#pragma once
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/status.h"
#include "host/core/tasks.h"
#include "hostcm/entry_keys.h"
#include "yol/include/yol_object.h"

namespace docst {
constexpr Status no_memory = st::make(0x80000803u);
constexpr Status conflicting_names = st::make(0x80008021u);  // 138 together with 305 or 306
constexpr Status bad_name = st::make(0x80122004u);           // a name the document store refuses
constexpr Status not_a_document = st::make(0x801220B0u);     // "_storetype_" missing or wrong
constexpr Status in_use = st::make(0x8012218Bu);             // held by another holder, or of another kind
constexpr Status old_layout = st::make(0x801221A8u);         // root version2 below 4
constexpr Status bad_header = st::make(0x801221C2u);         // a full header that is not 120 bytes
constexpr Status read_only = st::make(0x801221F9u);          // a change to a document opened for reading
}  // namespace docst

// Access modes (attribute 516).
namespace docmode {
constexpr int32_t as_stored = 0;  // an existing store, opened for update, never made or replaced
constexpr int32_t read = 1;
constexpr int32_t write = 2;      // create, or replace an existing store
constexpr int32_t update = 8;     // the store must exist
constexpr int32_t update_or_create = 10;
}  // namespace docmode

constexpr int32_t kDocNameMax = 64;

// Header values of the layout.
namespace dochdr {
constexpr int32_t root_app_data = 0x104;
constexpr int32_t hidden = 0x200;
constexpr int64_t version = 2;
constexpr int32_t system_item = 0x100;
constexpr int64_t layout_version = 4;
}  // namespace dochdr

// One page break waiting for the next stored output: its attribute items,
// a text item's text kept beside it (texts[i] for items[i]; the item itself
// points nowhere, so that the page can be copied and moved freely).
struct PendingPage {
  std::vector<AttributeItem> items;
  std::vector<std::string> texts;
  // A copy of the page's items (the caller's texts kept).
  static PendingPage of(std::span<const AttributeItem> given);
  // Item i as it is written, its text pointing into this page.
  AttributeItem item(size_t i) const;
};

constexpr int32_t kKeptLines = 10;

// System TITLE (0) or FOOTNOTE (1) lines.
enum SystemLines : int32_t { kTitleLines = 0, kFootnoteLines = 1 };

// The state a document keeps between the methods that grow it.
struct DocumentState {
  int32_t title_set = 0;                 // the title set stored output uses now
  int32_t system_numbers[2] = {0, 0};    // the current system TITLE and FOOTNOTE records
  std::vector<std::string> kept[2];      // the lines those records hold (at most 10 each)
  std::vector<PendingPage> pending_pages;
  uint8_t header[120] = {};  // the last entry header properties answered
  std::string label;         // and its label
};

struct DocumentData {
  YolData yol;  // the root class's words come first
  char name[kDocNameMax];  // LIBRARY.MEMBER
  int32_t name_length;
  Object* string_manager;
  Object* manager;      // the document manager whose cache holds this document
  int32_t users;        // the state record: users, and the signed access mode
  int32_t mode;
  int32_t references;   // holders of this object
  int64_t serial;       // the last serial given out; 0 until first read
  TaskLock* lock;       // the document's lock, re-entrant for the holding task
  int32_t label_read;
  uint16_t label_length;
  char label[kIsMaxLabel];
  DocumentState* state;  // made with the object
  // Changes begun on the document (each passes verify_write); a reader of
  // stored rows compares it under the lock to tell that it must look again.
  mutable std::atomic<int64_t> changes;
};

// The document's lock for the length of a scope, re-entrant for the holding
// task; a nested call that already holds it passes attribute 322 as 0 and the
// lock is left alone.
class DocumentLock {
 public:
  DocumentLock(DocumentData* d, bool take);
  ~DocumentLock();
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

 private:
  TaskLock* lock_;
};

inline DocumentData* document_data(Object* document, ClassRecord* context) {
  return data_of<DocumentData>(document, context);
}
inline std::string_view document_name(const DocumentData* d) {
  return {d->name, static_cast<size_t>(d->name_length)};
}

// Sets message substitution 2 to the document's name and logs the status's
// text with it: a failure that concerns one document names it.
Status document_failure(const DocumentData* d, Status status);

// 0, or docst::read_only when the document was opened for reading (the
// absolute value of its mode is 1); every change calls it first.
Status verify_write(const DocumentData* d);

// open 708: opens or creates the store by the items' mode.
Status document_open(DocumentData* d, int32_t count, AttributeItem* items);

// Opens the document's store (0 parent) with an access; the caller closes it.
Status open_document_store(std::string_view name, int32_t access, IsHandle* store, OpenRecord* record = nullptr);
