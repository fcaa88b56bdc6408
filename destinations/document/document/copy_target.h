// The target of a copy, link or move: the target path's directory opened for
// update in the operation's transaction, then the place decided by what the
// last level names: nothing (a new entry of that name), a directory (the
// entry goes inside under the source's name), the root (likewise), or
// another entry (replaced).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/entry_copier.h"

class CopyTarget {
 public:
  // Opens the directory of the frame's target path (item 0) for update.
  Status begin(ChangeFrame& f);
  // Decides the place once the source is known (`name`: the name it goes
  // in under, inside a directory; empty: the source is the root element).
  Status resolve(PathOpen& p, const std::string& name);

  // The target names the root element itself.
  bool into_root() const { return dir_ && dir_->name_length == 0; }
  // The directory the entry goes into (target root or an existing directory), or null.
  OutputPathNode* directory() const { return dir_; }
  // An existing entry other than a directory is replaced.
  bool replaces() const { return replace_; }
  const CopyPlace& place() const { return place_; }
  CopyPlace& place() { return place_; }
  // The item-store path of where the entry lands: the entry it replaces, or
  // the directory it goes into.
  std::string resolved_place(const PathOpen& p) const;
  // The replaced entry let go: with an anchor its ordering member is unlinked
  // (it is placed anew), and an output or note releases its pooled object.
  Status release_replaced(PathOpen& p, const Items& in);
  // The copy number of the entry made.
  int32_t made_number() const;

 private:
  std::string leaf_;
  int32_t leaf_number_ = 0;
  bool has_leaf_ = false;
  OutputPathNode* opened_ = nullptr;
  OutputPathNode* dir_ = nullptr;
  AppendedLevel level_, inner_;
  CopyPlace place_;
  bool replace_ = false;
};

// A source path opened in its document; closed (committed only when asked:
// a source opened for update in the operation's own transaction) at the end.
class SourceOpen {
 public:
  SourceOpen(Object* document, DocumentData* d) {
    p.document = document;
    p.data = d;
  }
  ~SourceOpen() { close_path(p, commit); }
  SourceOpen(const SourceOpen&) = delete;
  SourceOpen& operator=(const SourceOpen&) = delete;
  // The entry at the path's end as a copy source (its label from the node).
  CopySource entry() const;
  bool is_root() const { return p.path->name_length == 0; }
  // The item-store path of the entry.
  std::string store_path() const;
  PathOpen p;
  bool commit = false;
};

// The caller's items with a null or empty target (item 0) made the root "\";
// hand_back returns the answers (478) to the caller's items.
std::vector<AttributeItem> with_target(AttributeItem* items, int32_t count);
void hand_back(const std::vector<AttributeItem>& local, AttributeItem* items, int32_t count);

// Where an operation takes its entries from: nowhere else (a link), or the
// source document read (a copy) or updated (a move, which deletes there).
enum class SourceUse { none, read, update };
// The opening copy, link and move share: the target made the root when empty,
// the change frame over it and, as `use` asks, the source document (1776 or
// 111; this one when neither is given). `run` gets the frame, the source and
// the items as the frame sees them; a source opened here is released and the
// answers go back to the caller's items afterwards.
Status storage_operation(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, SourceUse use,
                         const std::function<Status(ChangeFrame&, Object* source, AttributeItem* local)>& run);
