// RtfOdaWriter (see oda_writer.h).
#include "destinations/rtf/adapter/oda_writer.h"

// Passes RTF pieces to a sink aimed at the body member; without a document there is no sink, so
// put does nothing and flush answers 0.
RtfOdaWriter::RtfOdaWriter(RtfOdaData* d)
    : sink_(d->document ? std::make_unique<RtfDocSink>(d->document, rtftarget::body) : nullptr) {}

RtfOdaWriter& RtfOdaWriter::put(std::string_view text, int32_t flags) {
  if (!sink_ || failed(status_)) return *this;
  if (failed(sink_->put(text, flags))) status_ = st::reported;
  return *this;
}

Status RtfOdaWriter::flush() {
  if (!sink_ || failed(status_)) return status_;
  if (failed(sink_->flush())) status_ = st::reported;
  return status_;
}

void rtfoda_blank_lines(RtfOdaData* d, RtfOdaWriter& w, int32_t lines) {
  // The request is used up here even when lines is 0 or w drops its pieces.
  if (d->keep_paragraph) d->keep_paragraph = 0;
  else w.put("\\pard", 2);
  for (int32_t i = 0; i < lines; ++i) w.put("\\par", 2);
}
