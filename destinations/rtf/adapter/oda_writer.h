// RtfOdaWriter: how the RTF adapter writes RTF itself. Pieces are appended to
// the document's output buffer with their write flags (1 a line end follows,
// 2 transcode, 3 both, 0 as it stands) and flushed into the body member. The
// first failure is logged once (by the document's sink) and kept: later
// pieces are dropped and every flush answers it.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "destinations/rtf/adapter/oda.h"
#include "destinations/rtf/document/document.h"

class RtfOdaWriter {
 public:
  explicit RtfOdaWriter(RtfOdaData* d);
  RtfOdaWriter& put(std::string_view text, int32_t flags);
  // The pieces so far into the body; 0, or st::reported after a failure.
  Status flush();
  RtfSink* sink() { return sink_.get(); }

 private:
  std::unique_ptr<RtfDocSink> sink_;
  Status status_ = 0;
};

// The blank lines before an output: "\pard" (unless a keep-with-next title
// asked to keep the paragraph, or graphs were written, which clears the
// request), then "\par" for each line.
void rtfoda_blank_lines(RtfOdaData* d, RtfOdaWriter& w, int32_t lines);
