// The HTML documents' queue of flagged texts.
#include "destinations/html/html_writer.h"

#include "destinations/html/html_text.h"

// Texts gather as entries and go out in one call to the document's write interface. Copied texts
// are held as offsets, because the block they share may move as it grows; write() turns them into
// pointers once nothing more is appended.
HtmlWriter& HtmlWriter::put(std::string_view text, int32_t flags) {
  if (entries_.capacity() == 0) entries_.reserve(16);
  entries_.push_back({text.data() ? text.data() : "", static_cast<int64_t>(text.size()), flags, 0});
  return *this;
}

HtmlWriter& HtmlWriter::copy(std::string_view text, int32_t flags) {
  if (entries_.capacity() == 0) entries_.reserve(16);
  copied_.push_back(entries_.size());
  entries_.push_back({nullptr, static_cast<int64_t>(text.size()), flags, static_cast<int64_t>(copies_.size())});
  copies_.append(text);
  return *this;
}

HtmlWriter& HtmlWriter::copy_escaped(std::string_view text, int32_t flags) {
  if (entries_.capacity() == 0) entries_.reserve(16);
  const size_t from = copies_.size();
  html_escape_into(copies_, text);
  copied_.push_back(entries_.size());
  // 'a&b' queued after 10 copied bytes gives offset 10 and length 7, counted after escaping.
  entries_.push_back({nullptr, static_cast<int64_t>(copies_.size() - from), flags, static_cast<int64_t>(from)});
  return *this;
}

Status HtmlWriter::write() {
  if (entries_.empty()) return 0;
  for (size_t at : copied_) {
    PutEntry& e = entries_[at];
    e.text = copies_.data() + e.extra;
    e.extra = 0;
  }
  // putit gets no count, so an entry with flags -1 marks the end.
  entries_.push_back({nullptr, 0, -1, 0});
  const WriteInterface& w = genio_doc(doc_)->iface;
  Status s = w.putit ? w.putit(w.state, nullptr, entries_.data()) : st::reported;
  // Emptied after a failed write too, so no text is sent twice.
  entries_.clear();
  copies_.clear();
  copied_.clear();
  return s;
}
