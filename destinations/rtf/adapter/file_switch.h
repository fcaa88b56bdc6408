// RtfFileSwitch: where RTF.ODA ends one output file and begins the next, by
// the new-file mode (0 one file; 1 a new file per procedure, at init; 2 per
// output object, at setup; 5 per by-group directory; 3 is not accepted).
// It answers what the adapter must do; the adapter sends the renew and the
// document end. The at-file-start switch keeps an empty file from being
// ended and renewed again.
#pragma once
#include <cstdint>

namespace rtfmode {
constexpr int32_t one_file = 0;
constexpr int32_t per_proc = 1;
constexpr int32_t per_output = 2;
constexpr int32_t per_page = 3;  // refused
constexpr int32_t per_bygroup = 5;
}  // namespace rtfmode

// The open request's file options as presentation sees them.
struct RtfOpenOptions {
  int32_t requested_mode;   // the new-file mode the parent stored (559)
  int32_t previous_mode;    // the mode of the previous open request
  int32_t file_kind;        // the option that named the file: attr::fileref, file_path or catalog_name; 0 none
  bool mode_requested;      // 559 was given now
  bool has_document;
  int32_t data_panel;
};
// What presentation decides from them.
struct RtfOpenDecision {
  int32_t mode;
  int32_t data_panel;
  bool fileref_refused;   // message 233: a new-file mode needs a physical file name
  bool mode_refused;      // message 423 "NEWFILE="
  bool panel_refused;     // message 423 "DATAPANEL="
};
RtfOpenDecision rtf_open_decision(const RtfOpenOptions& options);

// What an event asks of the adapter.
enum class RtfFileAction { none, renew, end_file };

class RtfFileSwitch {
 public:
  int32_t mode() const { return mode_; }
  void set_mode(int32_t mode) { mode_ = mode; }
  bool at_file_start() const { return at_start_; }
  // Output was written into the current file (its first section).
  void written() { at_start_ = false; }
  // The document began a new file on its own.
  void file_started() { renew(); }
  // A page ended the file's content so far: what follows starts afresh.
  void renewed() { renew(); }

  // A new-file mode 0 request on a destination whose file is not open.
  RtfFileAction presented(bool file_open, bool file_given_now);
  RtfFileAction init();
  RtfFileAction setup();
  RtfFileAction new_body(int32_t mode);
  RtfFileAction directory(bool by_group);
  RtfFileAction term();

 private:
  RtfFileAction renew() {
    at_start_ = true;
    ended_ = false;
    return RtfFileAction::renew;
  }
  int32_t mode_ = rtfmode::one_file;
  bool at_start_ = true;
  bool ended_ = false;
};
