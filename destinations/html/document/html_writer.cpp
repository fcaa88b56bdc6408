// The HTML documents' queue of flagged texts.
#include "destinations/html/document/html_writer.h"

#include <cstring>

#include "destinations/html/document/html_text.h"

HtmlWriter::Overflow& HtmlWriter::more() {
  if (!more_) more_ = std::make_unique<Overflow>();
  return *more_;
}

PutEntry* HtmlWriter::spill() {
  std::vector<PutEntry>& spill = more().entries;
  // The first entry past the inline array takes the earlier ones along, so the queue is contiguous
  // in one place. The returned pointer holds only until the next push, which may move the vector.
  if (spill.empty()) spill.assign(fixed_, fixed_ + count_);
  spill.push_back({});
  ++count_;
  return &spill.back();
}

// Callers get an offset because the block can move as it grows. With 500 bytes used, a request for
// 20 exceeds 512, so the 500 move to the heap first.
size_t HtmlWriter::reserve_copy(size_t length) {
  const size_t at = copy_fill_;
  if (!long_copies() && at + length <= kInlineBytes) {
    copy_fill_ += length;
    return at;
  }
  std::string& copies = more().copies;
  if (copies.empty()) copies.assign(fixed_copies_, at);
  copies.resize(at + length);
  copy_fill_ += length;
  return at;
}

HtmlWriter& HtmlWriter::copy(std::string_view text, int32_t flags) {
  const size_t at = reserve_copy(text.size());
  if (!text.empty()) std::memcpy(copy_bytes() + at, text.data(), text.size());
  *push() = {nullptr, static_cast<int64_t>(text.size()), flags, static_cast<int64_t>(at)};
  return *this;
}

HtmlWriter& HtmlWriter::copy_escaped(std::string_view text, int32_t flags) {
  std::string escaped;
  const bool plain = text.find_first_of("&<>\"") == std::string_view::npos;
  if (!plain) html_escape_into(escaped, text);
  return copy(plain ? text : std::string_view(escaped), flags);
}

Status HtmlWriter::write_queue() {
  // The terminator, with flags -1, goes in before entries() is asked for, since this push can
  // itself spill. The loop stops short of it, so its null text is not taken for a copy.
  push()[0] = {nullptr, 0, -1, 0};
  PutEntry* e = entries();
  for (size_t i = 0; i + 1 < count_; ++i) {
    if (e[i].text) continue;
    e[i].text = copy_bytes() + e[i].extra;
    e[i].extra = 0;
  }
  const WriteInterface& w = genio_doc(doc_)->iface;
  Status s = w.putit ? w.putit(w.state, nullptr, e) : st::reported;
  count_ = 0;
  if (more_) {
    more_->entries.clear();
    more_->copies.clear();
  }
  copy_fill_ = 0;
  return s;
}
