// RtfFile (see rtf_file.h).
#include "destinations/rtf/document/rtf_file.h"

#include <cstdio>

Status RtfFile::commit() {
  if (done_) return 0;
  done_ = true;
  return std::rename(part_.c_str(), target_.c_str()) == 0 ? 0 : st::stream_not_written;
}

void RtfFile::abandon() {
  if (done_) return;
  done_ = true;
  std::remove(part_.c_str());
}
