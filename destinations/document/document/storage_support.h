// What the storage operations of a document (delete, rename, copy, link, move,
// hide) share: unlinking an entry from its directory's two orders, releasing
// the pooled objects and data chains an entry uses, walking the entries of a
// directory in display order, path levels appended for the duration of a
// step, the entry-name rule and the notices of a change.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/document/document/tree_internal.h"

namespace docst {
constexpr Status self_target = st::make(0x801221D8u);    // copied or moved into itself or below itself
constexpr Status onto_itself = st::make(0x80122197u);    // the root onto the root, an entry onto itself
constexpr Status move_root = st::make(0x801221C1u);      // moving the root element
constexpr Status root_rename = st::make(0x801221A5u);    // renaming a path of the root element alone
constexpr Status not_linkable = st::make(0x8012219Fu);   // a hard link to what is not an entry of this document
constexpr Status hide_root = st::make(0x8012222Eu);      // hiding the root element
constexpr Status name_exists = st::make(0x8012222Fu);    // a document of the new name is there
constexpr Status bad_document_name = st::make(0x80122230u);  // a new document name that does not split
constexpr Status damaged = st::make(0x80122018u);        // a chain that loops or names a missing item
}  // namespace docst

// app_data classes of an entry (low byte).
namespace docapp {
constexpr int32_t output = 1;
constexpr int32_t note = 2;
constexpr int32_t directory = 4;
constexpr int32_t class_mask = 0xFF;
}  // namespace docapp

// 1 when the text is a valid entry name: not empty; after one leading
// underscore (an underscore alone is not valid) a letter, then letters,
// digits and underscores.
bool is_valid_name(std::string_view name);

// The item holding the header of the directory a node lies in: "_storetype_"
// for the root, else the parent's entry item.
ItemRef directory_ref(const PathOpen& p, const OutputPathNode* node);

// The header a node's opening cached (zeros when there is none).
doc_entry_ext cached_header(const OutputPathNode* node);

// Unlinks ordering member `member` of directory `dir` (its header item `dir_ref`)
// from both orders and deletes it.
Status unlink_entry_member(const PathOpen& p, IsHandle dir, const ItemRef& dir_ref, int32_t member);

// Releases one use of pooled object `object`; at its last use everything it
// refers to is released and the object deleted.
Status release_object(const PathOpen& p, int32_t object);

// Releases one use of every item of the data chain that starts at `first`
// (key index 0 or 8: data descriptions, 1: template data), from its end to its
// head. A chain that loops, or is longer than any store holds, is reported
// naming the item and answers docst::damaged with nothing released.
Status release_chain(const PathOpen& p, int32_t first, int32_t k);

// The pooled objects of every output and note entry below an open directory
// released, at any depth (links are left alone, their targets untouched).
Status release_below(const PathOpen& p, IsHandle dir, int32_t depth = 0);

// One entry of a directory in display order.
struct DirEntry {
  std::string name;      // as the ordering member's label holds it
  int32_t number = 0;    // the entry item's copy number
  int32_t member = 0;    // its ordering member
  doc_entry_ext header{};
  std::string label;
  bool damaged = false;  // its header is not 120 bytes (reported, left alone)
};
// The entries of an open directory (header item dir_ref) in display order; a
// list that loops or names a missing member answers docst::damaged.
Status directory_entries(IsHandle dir, const ItemRef& dir_ref, std::vector<DirEntry>* out);

// The chain of pool items from `first` through key[k] (first included);
// docst::damaged, naming the pool item, for a loop.
Status chain_of(IsHandle store, std::string_view pool, int32_t first, int32_t k, std::vector<int32_t>* out);

// A path level appended to a path through the document manager, removed again
// when the object goes (unless kept).
class AppendedLevel {
 public:
  AppendedLevel() = default;
  AppendedLevel(const AppendedLevel&) = delete;
  AppendedLevel& operator=(const AppendedLevel&) = delete;
  ~AppendedLevel();
  Status append(DocumentData* d, OutputPathNode* path, std::string_view name, int32_t number);
  OutputPathNode* node() const { return node_; }

 private:
  DocumentData* d_ = nullptr;
  OutputPathNode* node_ = nullptr;
};

// A notice held until the operation's commit, for the entry at `node`.
HeldNotice entry_notice(const PathOpen& p, const OutputPathNode* node, int32_t kind, const doc_entry_ext& header,
                        std::string_view path);

// The document's remembered title set and system-title records forgotten:
// after a delete they may name items that are gone.
void forget_current_sets(DocumentState& state);

// The document a 1776 or 111 item names: an object as it is, or a name
// opened through `new` with the access (*opened set; the caller releases it).
Status source_document(DocumentData* d, const Items& in, Object* self, Object** out, bool* opened,
                       int32_t access = docmode::read);

// A new path of the manager that ends at the parent of `path`'s last level
// (the caller frees it); null with st::bad_item for a path of the root alone.
Status parent_path(DocumentData* d, OutputPathNode* path, OutputPathNode** parent);

// The item-store path of an item ("\" and levels with copy numbers), for
// comparing resolved places: `name` null for the handle's own item.
std::string store_path_of(IsHandle handle, const char* name, int32_t length, int32_t number);
// Whether `inner` is `outer` or lies below it (store paths, case ignored).
bool lies_within(const std::string& inner, const std::string& outer);

// A path item that names nothing: absent, a null object or an empty text.
bool names_nothing(const AttributeItem* item);

// The path text of an entry of the directory whose path text is `dir`.
std::string entry_path_text(const std::string& dir, const std::string& name, int32_t number);

// A directory entry (not a link, which carries the directory bit too).
bool is_plain_directory(const doc_entry_ext& h);
// Whether the items hold an anchor (2418 or 2419).
bool anchored(const Items& in);
