// Opening a document path level by level: each level's item opened, its
// header and stored spelling cached in the path's node, link entries followed
// (also into other documents, at most 16 in one opening), and the last level
// made when asked.
//
// In a node of an opened path:
//   results_dir         the open item handle of the level
//   entry_header        its 120-byte header (allocated from the node's pool)
//   current_dir_number  the copy number of the item opened (the node's own
//                       sequence stays as the caller gave it)
//   tag                 the level's label as a string handle of the
//                       document's string manager (null for none)
// The root node (an empty name) holds no handle: the store's handle is in the
// PathOpen record, which also keeps what an opening took on (a document a
// link led to, its lock, a path made from a text).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "destinations/document/document/document_internal.h"
#include "destinations/document/document/notices.h"
#include "yol/include/output_paths.h"

namespace docst {
constexpr Status bad_path = st::make(0x80122163u);     // a missing level, or a descent into an output entry
constexpr Status bad_level = st::make(0x80122006u);    // a level name that is empty or too long
constexpr Status exists = st::make(0x80122188u);       // making a directory that is there, or the root
constexpr Status link_chain = st::make(0x80122195u);   // more than 16 links in one opening
}  // namespace docst

// The record of an open link directory: the target document's name (empty:
// this one) and the target path text.
Status read_link_record(IsHandle link, std::string* document, std::string* target);

// entry_type bits.
namespace doctype {
constexpr int32_t directory = 1;
constexpr int32_t object = 2;
constexpr int32_t link = 4;
}  // namespace doctype

// Access of open_path.
namespace pathaccess {
constexpr int32_t read = 1;
constexpr int32_t create = 2;
constexpr int32_t update = 8;
constexpr int32_t no_follow = 0x40;  // a link at the last level is opened itself
}  // namespace pathaccess

constexpr int32_t kMaxLinks = 16;
constexpr uint32_t kManagerPath = 0x2;  // node flag: the path belongs to the manager and is freed there

struct PathOpen {
  Object* document = nullptr;      // the document the path ends in
  DocumentData* data = nullptr;
  OutputPathNode* path = nullptr;  // its last node
  IsHandle store = 0;
  IsHandle root = 0;               // the root directory, held for writing: the transaction
  bool own_path = false;           // made here: freed at the close
  Object* switched = nullptr;      // a document a link led to, released at the close
  std::optional<DocumentLock> switched_lock;
  int32_t links = 0;
  bool replaced = false;           // the created level replaced an entry under its copy number
  doc_entry_ext replaced_header{};
  bool new_copy = false;           // the last level is made beside any directory of its name
  std::vector<HeldNotice> notices;  // sent once the change is committed
};

// The class record of YOL.DOCUMENT.
ClassRecord* document_class();
// The session's document manager as the document knows it.
Object* manager_of(DocumentData* d);

// A path from an item: a path object (pointer, or the 64-bit value type the
// path selectors hand out) as it is, or a text parsed by
// the manager (then *made is set and the caller frees it).
Status path_from_item(DocumentData* d, const AttributeItem* item, OutputPathNode** path, bool* made);
// Gives a path back to the manager.
void free_path(DocumentData* d, OutputPathNode* path);

// The path as text with backslashes ("\" for the root); empty on failure.
std::string path_text(const OutputPathNode* path);
// Logs the failure naming the document and the path (substitution 2).
Status path_failure(const DocumentData* d, const OutputPathNode* path, Status status);

// Opens the path in the document. access: pathaccess; creating needs the new
// item's header and label in `create`. On success the PathOpen holds the
// document the path ends in, its open store, and the path's handles.
Status open_path(PathOpen& p, int32_t access, const OpenRecord* create);
// The path of an item (a path object or a text) opened in the document of
// p (p.document and p.data set by the caller); a path made from a text is
// freed by close_path.
Status open_item_path(PathOpen& p, const AttributeItem* item, int32_t access);
// Ends an opening: with commit, what was written is kept, else it is rolled
// back; the store and every handle are closed, a switched document released
// and a path made here freed; the notices held are sent when the commit
// succeeded. The status of the commit.
Status close_path(PathOpen& p, bool commit);

// Hands an opened path to the caller: the store stays open, kept in the
// path's first node, with every level's handle, until close_dir closes them
// (and frees a path of the manager); a document a link led to is the
// caller's too. The notices held are sent now. The path's last node.
OutputPathNode* hand_over(PathOpen& p);

// The handle of the directory that holds a node (the store for a top level).
IsHandle holder_of(const PathOpen& p, const OutputPathNode* node);
// The node's cached header, allocated on first use (null when out of memory).
uint8_t* header_of(OutputPathNode* node);
