// RtfFileSwitch and the open request's file options (see file_switch.h).
#include "destinations/rtf/adapter/file_switch.h"

#include "host/core/ids.h"

namespace {
// Settles the open request's file options into one decision, and tracks where the current file
// stands so that each event gets an answer: none, renew or end_file. Answering renew already puts
// the switch back at a file's start, so the caller must act on it.
constexpr int32_t kPanelUnset = -1;
constexpr int32_t kPanelRefused = -3;
}  // namespace

RtfOpenDecision rtf_open_decision(const RtfOpenOptions& o) {
  RtfOpenDecision d{o.requested_mode, o.data_panel, false, false, false};
  bool zeroed = false;
  // This test comes first: mode 3 requested with a document and a fileref sets fileref_refused
  // alone and gives mode 0, not previous_mode.
  if (o.has_document && o.mode_requested && d.mode != rtfmode::one_file && o.file_kind != attr::file_path) {
    d.fileref_refused = true;
    d.mode = rtfmode::one_file;
    zeroed = true;
  }
  if (!zeroed && d.mode == rtfmode::per_page) {
    d.mode_refused = true;
    d.mode = o.previous_mode;
  }
  if (d.data_panel == kPanelUnset) {
    d.panel_refused = true;
    d.data_panel = kPanelRefused;
  }
  return d;
}

RtfFileAction RtfFileSwitch::presented(bool file_open, bool file_given_now) {
  if (mode_ == rtfmode::one_file && !file_open && !file_given_now) return renew();
  return RtfFileAction::none;
}

RtfFileAction RtfFileSwitch::init() {
  if (!at_start_ && (mode_ == rtfmode::per_proc || mode_ == rtfmode::per_bygroup)) return renew();
  return RtfFileAction::none;
}

RtfFileAction RtfFileSwitch::setup() {
  if (!at_start_ && mode_ == rtfmode::per_output) return renew();
  return RtfFileAction::none;
}

RtfFileAction RtfFileSwitch::new_body(int32_t mode) {
  // A mode of -1, which the adapter passes when the event has no items, matches none of the
  // rtfmode values.
  if (at_start_ || mode != mode_) return RtfFileAction::none;
  return renew();
}

RtfFileAction RtfFileSwitch::directory(bool by_group) {
  if (!at_start_ && mode_ == rtfmode::per_bygroup && by_group) return renew();
  return RtfFileAction::none;
}

// The file ends once: a second term before the next renew has nothing to end.
RtfFileAction RtfFileSwitch::term() {
  if (mode_ == rtfmode::one_file || at_start_ || ended_) return RtfFileAction::none;
  ended_ = true;
  return RtfFileAction::end_file;
}
