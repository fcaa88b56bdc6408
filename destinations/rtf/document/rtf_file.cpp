// RtfFile (see rtf_file.h).
#include "destinations/rtf/document/rtf_file.h"

#include <cstdio>

#include "host/stores/filerefs.h"

// Puts a finished part file in place of its target. hold claims the target; then commit replaces
// it, or abandon releases it and deletes the part file. The first of these two sets done_, making
// later calls do nothing.
Status RtfFile::hold(const std::string& label) {
  const Status s = host_file_hold_target(target_, label);
  held_ = !failed(s);
  if (host_file_log_refusal(s)) return st::reported;
  return s;
}

Status RtfFile::commit() {
  if (done_) return 0;
  done_ = true;
  held_ = false;
  const Status s = host_file_replace_target(part_, target_);
  if (host_file_log_refusal(s)) {
    std::remove(part_.c_str());
    return st::reported;
  }
  return failed(s) ? st::stream_not_written : 0;
}

void RtfFile::abandon() {
  if (done_) return;
  done_ = true;
  if (held_) host_file_release(target_);
  held_ = false;
  std::remove(part_.c_str());
}
