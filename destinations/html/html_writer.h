// HtmlWriter: the queue of flagged texts an HTML document method writes in
// one call, through the text-output document's write interface (which buffers,
// converts and streams them). Texts are queued as views; a text made on the
// spot (a number, an escaped value) is queued as a copy the writer keeps in one
// growing block, so that a cell's markup costs no allocation per piece.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/text/document.h"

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
  explicit HtmlWriter(Object* document) : doc_(document) {}
  // Queues a text that lives until write().
  HtmlWriter& put(std::string_view text, int32_t flags = hflag::none);
  // Queues a copy of a text made on the spot.
  HtmlWriter& copy(std::string_view text, int32_t flags = hflag::none);
  // Queues a copy of a text with '&', '<', '>' and '"' as entities.
  HtmlWriter& copy_escaped(std::string_view text, int32_t flags = hflag::none);
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  // Writes the queue in one call and empties it. A failed write is logged
  // once by the write interface and answers 0x8012213F.
  Status write();

 private:
  Object* doc_;
  std::vector<PutEntry> entries_;
  // The copies, end to end; a copied entry holds its offset in `copies_`
  // (marked by a null text) until write() points it at the block.
  std::string copies_;
  std::vector<size_t> copied_;
};
