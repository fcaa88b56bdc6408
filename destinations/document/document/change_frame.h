// The frame every method that changes a document runs in: the document
// checked writable, its lock taken (unless the caller holds it and passes 322
// as 0), the path of item 0 opened in one transaction of the item store. The
// end commits when the method succeeded and rolls everything back when it
// failed, so a failed method leaves the document as it was; the notices the
// method held are sent after the commit.
#pragma once
#include <optional>

#include "destinations/document/document/tree_internal.h"

class ChangeFrame {
 public:
  ChangeFrame(Object* self, ClassRecord* context, int32_t count, AttributeItem* items);
  ChangeFrame(const ChangeFrame&) = delete;
  ChangeFrame& operator=(const ChangeFrame&) = delete;
  ~ChangeFrame();

  // The path of item 0, parsed once (a text becomes a path of the manager,
  // freed at the end); a failure is reported naming the document and path.
  Status path(OutputPathNode** out);
  // Checks the document and opens the path with the access; a failure is
  // reported naming the document and path.
  Status begin(int32_t access, const OpenRecord* create = nullptr);
  // Commits (status not failed) or rolls back; the method's status, or the
  // commit's failure.
  Status end(Status status);
  // As end, but a success hands the opened path to the caller (hand_over):
  // the handles stay open until close_dir, which commits what was written.
  Status end_open(Status status);
  // begin, then the work on the opened path (a failure reported naming the
  // document and the path), then end.
  template <class Work>
  Status run(int32_t access, Work work) {
    Status s = begin(access);
    if (!failed(s)) {
      s = work();
      if (failed(s)) path_failure(p_.data, p_.path, s);
    }
    return end(s);
  }

  DocumentData* data() const { return d_; }
  Items& in() { return in_; }
  PathOpen& open() { return p_; }
  OutputPathNode* last() const { return p_.path; }
  // The state the method works on: a copy of the document's, taken over
  // when the change is committed.
  DocumentState& state() { return state_; }

 private:
  DocumentData* d_;
  Items in_;
  std::optional<DocumentLock> lock_;
  PathOpen p_;
  DocumentState state_;
  bool open_ = false;
  bool parsed_ = false;
};
