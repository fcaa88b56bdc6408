// Copies entries from a source path into a target directory of a document
// being changed (copy_storage, and the cross-document move). Within one
// document a copy shares its source's data chains, templates and title sets
// through their use counts; from another document every pool item the copied
// entries use is copied once per operation (the translation maps) and each
// copy's use count is set, never raised on what the store's copy carried.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "destinations/document/document/storage_support.h"

struct CopySource {
  IsHandle dir = 0;       // the directory that holds the entry (the store for the root's entries)
  std::string name;
  int32_t number = 0;
  doc_entry_ext header{};
  std::string label;
};

// Where the copy goes: a node appended under its directory's node with the
// name it takes; the copy number of an entry it replaces (0: a new copy),
// and whether it keeps that entry's ordering member (its place in both
// orders) and serial.
struct CopyPlace {
  OutputPathNode* node = nullptr;
  int32_t number = 0;
  bool keep_member = false;
  doc_entry_ext replaced{};
};

class EntryCopier {
 public:
  // depth: -1 the whole subtree; n >= 0 the levels below a copied directory
  // whose entries are copied (0: its direct entries only).
  EntryCopier(PathOpen& source, PathOpen& target, int32_t depth, bool no_notices);
  bool same_document() const { return same_; }

  // One entry (with what lies below it) copied to the place; `placing`
  // holds the anchors and 2937 for the entry's insertion.
  // level: how deep below the operation's top the entry lies (0: the top).
  Status copy(const CopySource& from, const CopyPlace& to, const Items& placing, int32_t level = 0);
  // The entries of an open source directory copied into the target node's
  // directory (already there); level: theirs (1 for the root's entries).
  Status copy_entries(IsHandle dir, const ItemRef& dir_ref, OutputPathNode* into, int32_t level);

  // The entry item made at the place with the header (and the source's
  // label), then placed in its directory's orders unless it keeps a
  // replaced entry's ordering member.
  Status make_item(const CopySource& from, const CopyPlace& to, doc_entry_ext header);
  Status place(const CopyPlace& to, const Items& placing);

 private:
  Status copy_object(int32_t source, int32_t* made);
  Status copy_data(int32_t first, int32_t k, int32_t* made);
  Status copy_shared(std::string_view pool, int32_t key, std::map<int32_t, int32_t>& map, int32_t number,
                     int32_t* made);
  Status copy_fresh(std::string_view pool, int32_t number, int32_t* made);
  Status copy_members(const CopySource& from, OutputPathNode* node, bool link);
  Status set_count(std::string_view pool, int32_t number, int32_t count);

  PathOpen& src_;
  PathOpen& dst_;
  int32_t depth_;
  bool no_notices_;
  bool same_;
  std::map<int32_t, int32_t> data_map_;    // +n meta, -n template data
  std::map<int32_t, int32_t> title_map_;   // +n title sets, -n system-title sets
  std::map<int32_t, int32_t> buffer_map_;  // by-group buffers: one copy per operation
};
