// The HTML documents' queue of flagged texts.
#include "destinations/html/html_writer.h"

#include <utility>

HtmlWriter& HtmlWriter::put(std::string_view text, int32_t flags) {
  entries_.push_back({text.data() ? text.data() : "", static_cast<int64_t>(text.size()), flags, 0});
  return *this;
}

HtmlWriter& HtmlWriter::copy(std::string text, int32_t flags) {
  copies_.push_back(std::move(text));
  return put(copies_.back(), flags);
}

Status HtmlWriter::write() {
  if (entries_.empty()) return 0;
  entries_.push_back({nullptr, 0, -1, 0});
  const WriteInterface& w = genio_doc(doc_)->iface;
  Status s = w.putit ? w.putit(w.state, nullptr, entries_.data()) : st::reported;
  entries_.clear();
  copies_.clear();
  return s;
}
