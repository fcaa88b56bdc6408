// RtfFile: where an RTF file is written while its document is open. The
// members are joined into a temporary sibling of the target ("<name>.part",
// in the same directory, so that the rename cannot cross file systems),
// which is renamed to the target when the document closes: a run killed
// while writing leaves no file under the target's name that looks complete.
#pragma once
#include <string>
#include <string_view>

#include "host/core/status.h"

class RtfFile {
 public:
  explicit RtfFile(std::string_view target) : target_(target), part_(std::string(target) + ".part") {}
  // A file left open was never completed: its part goes.
  ~RtfFile() { abandon(); }
  RtfFile(const RtfFile&) = delete;
  RtfFile& operator=(const RtfFile&) = delete;

  // Holds the target for this writer (host_file_hold_target) until the
  // commit or the abandon; a refusal is logged and answers st::reported.
  Status hold(const std::string& label);
  const std::string& target() const { return target_; }
  // The name the stream writes to.
  const std::string& part() const { return part_; }
  // Renames the part to the target (replacing an older target). Once.
  Status commit();
  // Removes the part when it was not committed.
  void abandon();

 private:
  std::string target_;
  std::string part_;
  bool done_ = false;
  bool held_ = false;
};
