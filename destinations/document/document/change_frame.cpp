// The frame of a changing method.
#include "destinations/document/document/change_frame.h"

// Without a document state the copy stays at its default, and begin later refuses with no_memory.
ChangeFrame::ChangeFrame(Object* self, ClassRecord* context, int32_t count, AttributeItem* items)
    : d_(document_data(self, context)), in_(count, items) {
  p_.document = self;
  p_.data = d_;
  if (d_->state) state_ = *d_->state;
}

// Rolls back when neither end nor end_open has closed the frame, for instance after an early
// return.
ChangeFrame::~ChangeFrame() {
  if (open_) close_path(p_, false);
}

Status ChangeFrame::path(OutputPathNode** out) {
  if (!parsed_) {
    // Set before parsing, so a failed parse is not repeated: a later call returns whatever path
    // was left, or bad_item if none.
    parsed_ = true;
    bool made = false;
    Status s = path_from_item(d_, in_.at(0), &p_.path, &made);
    p_.own_path = made;
    open_ = true;  // the end frees a path made here
    if (failed(s)) return path_failure(d_, p_.path, s);
  }
  *out = p_.path;
  return p_.path ? 0 : st::bad_item;
}

Status ChangeFrame::begin(int32_t access, const OpenRecord* create) {
  Status s = verify_write(d_);
  if (failed(s)) return document_failure(d_, s);
  if (!d_->state) return docst::no_memory;
  lock_.emplace(d_, in_.i32(attr::take_lock, 1) != 0);
  OutputPathNode* last = nullptr;
  s = path(&last);
  if (failed(s)) return s;
  s = open_path(p_, access, create);
  if (failed(s)) return path_failure(p_.data, p_.path, s);
  if (p_.data != d_ && p_.data->state) state_ = *p_.data->state;  // a link led into another document
  return 0;
}

Status ChangeFrame::end(Status status) {
  if (!open_) return status;
  // Cleared before closing so that the destructor does not close the path again.
  open_ = false;
  const bool commit = !failed(status);
  const bool own_document = p_.data == d_;
  Status c = close_path(p_, commit);
  if (!commit) return status;
  if (failed(c)) return document_failure(d_, c);
  // Taken over only after the commit succeeded. If a link led elsewhere, state_ is a copy of the
  // other document's state and must not overwrite this one's.
  if (own_document) *d_->state = std::move(state_);
  return status;
}

Status ChangeFrame::end_open(Status status) {
  if (!open_ || failed(status)) return end(status);
  open_ = false;
  // Here the state is taken over at once, while the handles stay open with the caller.
  if (p_.data == d_) *d_->state = std::move(state_);
  hand_over(p_);
  return status;
}
