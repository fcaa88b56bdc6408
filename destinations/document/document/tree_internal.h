// The routines the methods that grow a document share: the items that hold
// headers, placing a new entry in its directory's two orders, and the pools
// (stored objects, title sets, page lists, system titles) with their use
// counts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/document/document/doc_paths.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/string_tables.h"

// The pools, below the store's root.
namespace docpool {
inline constexpr std::string_view objs = "_sys_\\_objs_\\_obj_";
inline constexpr std::string_view titles = "_sys_\\_titles_\\_title_";
inline constexpr std::string_view systitles = "_sys_\\_systitles_\\_systitle_";
inline constexpr std::string_view pages = "_sys_\\_pages_\\_page_";
inline constexpr std::string_view meta = "_sys_\\_data_\\_meta_";
inline constexpr std::string_view tmpl = "_sys_\\_data_\\_tmpl_";
inline constexpr std::string_view buffers = "_sys_\\_bygroups_\\_buffers_";
}  // namespace docpool

// Keys of a stored object's pool directory.
namespace objkey {
constexpr int32_t meta = 0, tmpl = 1, pages_before = 2, system_titles = 3, template_titles = 4, titles = 5,
                  footnotes = 6, system_footnotes = 7, bygroup_meta = 8, bygroup_buffers = 9, pages_after = 10;
}  // namespace objkey

// Keys of a directory header and of an "_entry_" member.
namespace dirkey {
constexpr int32_t entry = 1, first = 2, last = 3, first_made = 4, last_made = 5;
}  // namespace dirkey
namespace entrykey {
constexpr int32_t previous = 0, next = 1, made_before = 2, made_after = 3, item = 4;
}  // namespace entrykey

inline constexpr char kEntryMember[] = "_entry_";

// The item that holds a header: a name with a copy number in a directory, or
// (root) "_storetype_" of the store.
struct ItemRef {
  IsHandle dir = 0;
  std::string name;
  int32_t number = 0;
  bool root = false;
  const char* c_name() const { return root ? nullptr : name.c_str(); }
  int32_t length() const { return size32(name.size()); }
};
ItemRef entry_ref(const PathOpen& p, const OutputPathNode* node);
ItemRef entry_member(IsHandle dir, int32_t number);
ItemRef pool_ref(const PathOpen& p, std::string_view pool, int32_t number);

Status read_header(const ItemRef& r, doc_entry_ext* h);
Status write_header(const DocumentData* d, const ItemRef& r, const doc_entry_ext& h);
Status write_key(const DocumentData* d, const ItemRef& r, int32_t index, int32_t value);

// Use counts of pool items; number 0 is none and is left alone.
Status pool_incr(const PathOpen& p, std::string_view pool, int32_t number);
Status pool_decr(const PathOpen& p, std::string_view pool, int32_t number);
// Whether a pool item is there.
bool pool_exists(const PathOpen& p, std::string_view pool, int32_t number);
// A new numbered copy of a pool item (kind directory or member), with the
// short header or the given full one; the caller closes *handle.
Status pool_new(const PathOpen& p, std::string_view pool, int32_t kind, const doc_entry_ext* full, IsHandle* handle,
                int32_t* number);

// Places an entry made at the path's last node in its directory's display
// and creation orders (anchors 2418 / 2419 from the items), gives it its
// serial and announces it (unless 2937).
Status insert_entry(PathOpen& p, OutputPathNode* entry, const Items& in);

// The pending page breaks written as a new page list (*number; 0 when none).
Status persist_pages(PathOpen& p, DocumentState& state, int32_t* number);
// The title objects of every 944 item stored as a new title set (*number; 0
// when there is no line).
Status store_titles(PathOpen& p, Object* strings, const Items& in, int16_t list_id, int32_t* number);
// System TITLE and FOOTNOTE lines kept (make_system_titles): a new record
// of each kind whose lines changed, into `state` (a copy of the document's,
// which the caller takes over once the change is committed). More than 10
// lines given is an argument error and nothing is written.
Status store_system_titles(PathOpen& p, const Items& in, DocumentState* state);

// Adds the stored bytes below a directory to *total (members by their size,
// directories by theirs, counted the same way).
Status get_size(IsHandle directory, double* total);

// A string table of the string manager on a member of a directory, and its end.
Status open_string_table(Object* strings, IsHandle dir, int32_t mode, StringTable** table);
Status close_string_table(Object* strings, StringTable* table);
// The directory's string table for reading: none (and 0) when the directory
// holds no strings member; a member there that cannot be read is a failure.
Status open_stored_strings(Object* strings, IsHandle dir, StringTable** table);

// A text copied into the pool and answered in the item (nothing when the item
// is null); docst::no_memory when the pool has no room.
Status answer_pool_text(AttributeItem* item, Pool* pool, std::string_view text);
// The pool answered texts go to: that of the task a request names (139),
// else the document's own.
Pool* answer_pool(const Items& in, Object* document);

// The text of a text item or of a string-handle item (empty for others).
std::string item_text_of(Object* strings, const AttributeItem& item);

// The lists an item carries (a list item's items), and the count of its
// non-null entries.
std::span<AttributeItem> list_of(const AttributeItem& item);
