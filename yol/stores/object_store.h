// YOL.OBJECTSTORE: one node of a browser of item stores. Every node stands for
// one entry of an item store (a whole store, a directory, a link, or a member
// reached through a directory); its children are the entries below it. The
// class derives from COLLECTION.TREE, which keeps the tree links; this class
// binds a node to its store entry and opens, lists, renames, deletes and
// persists entries. Clients make nodes through the class system and call the
// methods by selector.
//
// The methods live in sibling files: object_store.cpp (life of a node, the
// attribute accessor), object_store_open.cpp (handles from the store down to
// the node, the path name), object_store_change.cpp (rename, removing an
// entry), object_store_records.cpp (labels, families, types, sizes),
// object_store_index.cpp (the session's index of open nodes),
// object_store_children.cpp (children in their sort orders) and
// object_store_dump.cpp (the diagnostic listing).
//
// Names of entries are single levels of an item-store path: a node whose name
// is empty or holds "\" or a zero byte cannot be opened, removed or renamed,
// so no node reaches outside its own directory. Stores are named
// LIBRARY.MEMBER and reached only through the libraries the host knows.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/collections/collection_tree.h"
#include "host/stores/itemstore.h"

// Bits of the node's flag word, counted from the most significant bit of its
// first byte (as the attribute declarations count them).
namespace nodeflag {
constexpr int32_t link = 1;        // the entry is a link
constexpr int32_t store_root = 3;  // the node is a whole store
constexpr int32_t bound = 4;
constexpr int32_t attached = 5;
constexpr int32_t no_store = 6;    // bound without a store: persistence and listing do nothing
constexpr int32_t leaf = 7;        // nothing to list below it
constexpr int32_t never = 9;
}  // namespace nodeflag

// Entry type flags (position 16 of an entry information block).
namespace entryflag {
constexpr int32_t first_kind = 0x001;   // a listed directory
constexpr int32_t second_kind = 0x002;  // listed on request; contents not read
constexpr int32_t never_listed = 0x100;
}  // namespace entryflag

namespace node_st {
constexpr Status too_few_items = st::make(0x80008021u);
constexpr Status allocation = st::make(0x8000801Eu);
constexpr Status invalid = st::make(0x80122004u);
}  // namespace node_st

// Item type of a counted block (the entry information block).
constexpr uint16_t kBlockType = 7;
// The node keeps at least this much of an entry information block.
constexpr int32_t kMinInfo = 40;
constexpr int32_t kInfoFlagsAt = 16;
constexpr int32_t kInfoSerialAt = 24;
// Texts read from a store (labels, families, types) are read into this much.
constexpr int32_t kReadBuffer = 256;

struct OwnedText {
  char* text;
  int32_t length;
  int32_t reserved;
  std::string_view view() const { return {text ? text : "", text ? static_cast<size_t>(length) : 0u}; }
};

struct NodeData {
  TreeData tree;             // kept by COLLECTION.TREE
  int32_t open_count;        // users holding the node through open_child
  int32_t reserved0;
  OwnedText name;            // 138: the entry's name in its directory; a store root's store name
  OwnedText location;        // a store root's store text; the name a link is opened by
  OwnedText label;           // 296
  OwnedText family;          // 475
  OwnedText type;            // 476
  OwnedText store_location;  // 2117: LIBRARY.MEMBER of a store the node opens itself
  IsHandle caller_store;     // a store the client opened (bind item 490)
  IsHandle store;            // the store opened by the store location
  IsHandle directory;        // the node's own entry, open
  IsHandle member;           // a member open below the directory
  int32_t number;            // 478
  int32_t via_parent;        // 1 while the node is open through its parent's handle
  double created;            // 2178
  double date_stamp;         // 2177
  OwnedText created_text;
  OwnedText stamp_text;
  double size;               // last value of 381 or 2333
  OwnedText size_text;
  uint8_t flags[4];          // nodeflag
  int32_t reserved2;
  int64_t kind;              // 103: node kind, 0 = not indexed
  int64_t directory_id;      // 1655: -1 = none
  uint8_t* info;             // 2176: the entry information block
  int32_t info_length;
  int32_t reserved3;
};

// ---- shared by the sibling files (object_store.cpp) ----
// The node data of an instance of this class (or a class derived from it).
NodeData* node_of(Object* object);
bool node_flag(const NodeData* d, int32_t bit);
void node_set_flag(NodeData* d, int32_t bit, bool on);
// Replaces an owned text (from the object's pool); translate: through the
// host's transport table (wztxxlt 2). An empty text frees the slot.
Status node_set_text(Object* self, OwnedText* slot, std::string_view text, bool translate = false);
void node_free_text(Object* self, OwnedText* slot);
// A text copied into the node's pool ahead of the store change it records, so
// that the store is never changed without the memory to record the change in
// the node. The copy goes back to the pool unless a slot takes it.
class NodeTextCopy {
 public:
  NodeTextCopy(Object* self, std::string_view text, bool translate = false);
  ~NodeTextCopy();
  NodeTextCopy(const NodeTextCopy&) = delete;
  NodeTextCopy& operator=(const NodeTextCopy&) = delete;
  // 0, or node_st::invalid (too long) or node_st::allocation (no memory).
  Status status() const { return status_; }
  // The slot takes the copy (its old text is freed).
  void install(OwnedText* slot);

 private:
  Object* self_;
  char* copy_ = nullptr;
  int32_t length_ = 0;
  Status status_ = 0;
};
// Replaces the information block with a copy of at least kMinInfo bytes.
Status node_set_info(Object* self, NodeData* d, const void* block, int32_t length);
// The entry type flags of the information block, 0 without one; its serial
// number, 0 without one.
int32_t node_info_flags(const NodeData* d);
int64_t node_serial(const NodeData* d);
// True for a name that is one level of an item-store path.
bool node_valid_level(std::string_view name);
// The item of an id among a call's items, or null.
AttributeItem* node_item(int32_t count, AttributeItem* items, int16_t id);
// An integer from an item of any integer or flag type.
int64_t node_int(const AttributeItem& item);
int64_t node_int(int32_t count, AttributeItem* items, int16_t id, int64_t otherwise);
// An item-store handle travels as the number in a type-17 item's value.
AttributeItem item_handle(int16_t id, IsHandle handle);
inline IsHandle handle_of_item(const AttributeItem& item) { return static_cast<IsHandle>(item.v.i64); }
// Sets substitution 2 to the class and method and answers 0x80008021.
Status node_too_few(const ClassRecord* context, int32_t selector);
// A date and a size as the listings show them ("MDYAMPM" 19, "SIZEKMG" 8); an
// empty text for 0.
std::string node_date_text(double date);
std::string node_size_text(double size);

// ---- opening (object_store_open.cpp) ----
struct NodeOpen {
  int32_t mode = -1;      // -1: the node's default
  int32_t access = -1;    // -1: read
  OpenRecord* record = nullptr;
  IsHandle handle = 0;    // out
  IsHandle store = 0;     // out
};
// open_tok and close_tok through the node's class.
Status node_open(Object* node, NodeOpen* open);
Status node_close(Object* node, int32_t close_mode = -1);

// ---- records (object_store_records.cpp) ----
// Writes a label as persist does, under the node's open directory handle. The
// node's own label is the caller's to change, once the write is committed (at
// the node's close).
Status node_write_label(const NodeData* d, IsHandle directory, std::string_view label);
// Reads the package and class of a "_type_" member (tag 143 and a counted
// text, tag 138 and a counted text); st::stream_unreadable when it is not so.
Status node_read_type(IsHandle member, std::string* package, std::string* cls);

// ---- the index of open nodes (object_store_index.cpp) ----
// The first node registered for (kind, directory id) whose entry number, entry
// type flags and serial number pass the filters (0 accepts any value).
Object* node_index_find(int32_t kind, int64_t directory_id, int32_t number, int32_t flags, int64_t serial);

// ---- methods, bound by the class set-up (yolstore) ----
YOL_METHOD(node_open_tok);
YOL_METHOD(node_close_tok);
YOL_METHOD(node_pathname);
YOL_METHOD(node_rename);
YOL_METHOD(node_remove_entry);  // delete with item 488
YOL_METHOD(node_persist);
YOL_METHOD(node_restore);
YOL_METHOD(node_set_index);
YOL_METHOD(node_remove_index);
YOL_METHOD(node_resolve_index);
YOL_METHOD(node_read_next_child);
YOL_METHOD(node_make_children);
YOL_METHOD(node_open_child);
YOL_METHOD(node_close_count);  // close (494): gives a node back
YOL_METHOD(node_dump);
