// HtmlWriter: the queue of flagged texts an HTML document method writes in
// one call, through the text-output document's write interface (which buffers,
// converts and streams them). Texts are queued as views; a text made on the
// spot (a number, an escaped value) is queued as a copy the writer keeps in one
// growing block, so that a cell's markup costs no allocation per piece.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/text/document.h"

// Write flags as the HTML writers combine them.
namespace hflag {
constexpr int32_t none = 0;
constexpr int32_t end = wflag::line_end;                        // 1: the line ends after the text
constexpr int32_t conv = wflag::convert;                        // 2: converted to the output encoding
constexpr int32_t quote = wflag::close_quote;                   // 4: a double quote follows
constexpr int32_t line = wflag::convert | wflag::line_end;      // 3
constexpr int32_t conv_quote = wflag::convert | wflag::close_quote;  // 6
constexpr int32_t quote_end = wflag::close_quote | wflag::line_end;  // 5
}  // namespace hflag

class HtmlWriter {
 public:
  // A direct writer puts each piece that fits the document's buffer as a
  // plain piece straight in, as soon as it is put and while nothing waits in
  // its queue; for a caller that writes nothing else before write() (the
  // buffer and the document's state are looked at once, when it is made).
  enum class Mode { queued, direct };
  explicit HtmlWriter(Object* document, Mode mode = Mode::queued) : doc_(document) {
    if (mode == Mode::direct) direct_ = direct_target(genio_doc(document));
  }
  HtmlWriter(const HtmlWriter&) = delete;
  HtmlWriter& operator=(const HtmlWriter&) = delete;
  // Queues a text that lives until write() (a direct writer may write it at
  // once). Always inline: a cell queues a dozen, and inline its flags and
  // the writer's mode are known, so a direct put is a few tests and a copy.
  [[gnu::always_inline]] HtmlWriter& put(std::string_view text, int32_t flags = hflag::none) {
    if (text.empty() && flags == hflag::none) return *this;  // writes nothing and changes nothing
    if (direct_ && count_ == 0 &&
        genio_put_plain(genio_doc(doc_), direct_, text.data() ? text.data() : "", static_cast<int64_t>(text.size()), flags))
      return *this;
    *push() = {text.data() ? text.data() : "", static_cast<int64_t>(text.size()), flags, 0};
    return *this;
  }
  // Queues a copy of a text made on the spot.
  HtmlWriter& copy(std::string_view text, int32_t flags = hflag::none);
  // Queues a copy of a text with '&', '<', '>' and '"' as entities.
  HtmlWriter& copy_escaped(std::string_view text, int32_t flags = hflag::none);
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // Writes the queue in one call and empties it. A failed write is logged
  // once by the write interface and answers 0x8012213F. Inline up to the
  // test: a direct writer's queue is nearly always empty.
  Status write() { return count_ == 0 ? 0 : write_queue(); }

 private:
  // A cell's pieces and copies fit in the writer itself; longer queues move
  // to the heap.
  static constexpr size_t kInlineEntries = 32;
  static constexpr size_t kInlineBytes = 512;
  // What a long queue holds on the heap (made only by one that needs it, so
  // that a writer costs no container to make or to end).
  struct Overflow {
    std::vector<PutEntry> entries;  // the queue, once longer than kInlineEntries
    std::string copies;             // the copies, once longer than kInlineBytes
  };
  // The buffer a direct writer puts pieces straight into; null when they
  // must wait in the queue (no write interface, or the document failed). A
  // piece also waits when something waits there already, or when it needs
  // more than a plain put.
  static TextBuffer* direct_target(GenioDocData* d) {
    return d->iface.putit && !d->failed ? genio_target(d) : nullptr;
  }
  bool spilled() const { return more_ && !more_->entries.empty(); }
  bool long_copies() const { return more_ && !more_->copies.empty(); }
  Overflow& more();
  PutEntry* push() {
    if (count_ < kInlineEntries && !spilled()) return &fixed_[count_++];
    return spill();
  }
  // A queue longer than the writer holds moves to the heap.
  PutEntry* spill();
  Status write_queue();
  PutEntry* entries() { return spilled() ? more_->entries.data() : fixed_; }
  // Starts a copy of `length` bytes; the offset of its first byte.
  size_t reserve_copy(size_t length);
  char* copy_bytes() { return long_copies() ? more_->copies.data() : fixed_copies_; }

  Object* doc_;
  TextBuffer* direct_ = nullptr;
  PutEntry fixed_[kInlineEntries];
  size_t count_ = 0;
  // The copies, end to end; a copied entry holds its offset among them in
  // `extra` (marked by a null text) until write() points it at them.
  char fixed_copies_[kInlineBytes];
  size_t copy_fill_ = 0;
  std::unique_ptr<Overflow> more_;
};
