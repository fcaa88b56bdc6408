// Where RTF.ODA begins new files, and the open request's file options.
#include <gtest/gtest.h>

#include "destinations/rtf/adapter/file_switch.h"
#include "host/core/ids.h"

namespace {

using A = RtfFileAction;

// The fileref is judged before the mode: a refused fileref sets the mode to 0, so a request for
// mode 3 is then not refused a second time. With a path, mode 3 is refused and the previous mode 2
// stays.
TEST(RtfFileSwitch, OpenOptions) {
  struct Case {
    RtfOpenOptions in;
    int32_t mode;
    bool fileref, newfile, panel;
  } cases[] = {
      {{5, 0, attr::fileref, true, true, 0}, 0, true, false, false},     // a fileref: 233, one file
      {{2, 0, attr::file_path, true, true, 0}, 2, false, false, false},
      {{3, 2, attr::file_path, true, true, 0}, 2, false, true, false},     // NEWFILE=PAGE refused, previous kept
      {{3, 0, attr::fileref, true, true, 0}, 0, true, false, false},     // 233 zeroed it: no 423
      {{3, 1, 0, false, false, 0}, 1, false, true, false},     // checked without a document too
      {{0, 0, attr::file_path, true, true, -1}, 0, false, false, true},    // DATAPANEL= refused
  };
  for (const Case& c : cases) {
    const RtfOpenDecision d = rtf_open_decision(c.in);
    EXPECT_EQ(d.mode, c.mode) << c.in.requested_mode << "/" << c.in.file_kind;
    EXPECT_EQ(d.fileref_refused, c.fileref);
    EXPECT_EQ(d.mode_refused, c.newfile);
    EXPECT_EQ(d.panel_refused, c.panel);
    // A refused data panel becomes -3, and a value that is accepted passes through unchanged.
    EXPECT_EQ(d.data_panel, c.panel ? -3 : c.in.data_panel);
  }
}

// A renew needs both the right boundary and something written since the last one. The new file is
// thus begun by the next output, not at the end of the one before.
TEST(RtfFileSwitch, PerOutputRenewsForEachLaterOutput) {
  RtfFileSwitch s;
  s.set_mode(rtfmode::per_output);
  EXPECT_EQ(s.setup(), A::none);  // the file is still empty
  s.written();
  EXPECT_EQ(s.setup(), A::renew);
  EXPECT_EQ(s.setup(), A::none);  // nothing written since
  s.written();
  EXPECT_EQ(s.setup(), A::renew);
}

// Each mode answers at its own boundary: per_proc renews at init but not at setup, and per_bygroup
// at a directory call with true. With no mode set, init and term leave the file alone, yet a
// presented call can still renew it.
TEST(RtfFileSwitch, ModesChooseTheirBoundaries) {
  RtfFileSwitch proc;
  proc.set_mode(rtfmode::per_proc);
  proc.written();
  EXPECT_EQ(proc.setup(), A::none);
  EXPECT_EQ(proc.init(), A::renew);
  RtfFileSwitch group;
  group.set_mode(rtfmode::per_bygroup);
  group.written();
  EXPECT_EQ(group.directory(false), A::none);
  EXPECT_EQ(group.directory(true), A::renew);
  EXPECT_EQ(group.new_body(2), A::none);
  group.written();
  EXPECT_EQ(group.new_body(5), A::renew);
  RtfFileSwitch one;
  one.written();
  EXPECT_EQ(one.init(), A::none);
  EXPECT_EQ(one.term(), A::none);
  EXPECT_EQ(one.presented(false, false), A::renew);
  EXPECT_EQ(one.presented(true, false), A::none);
}

// Ending the file also marks it as ended, so a second term has nothing to do. The next init then
// renews, and the cycle can start again.
TEST(RtfFileSwitch, TwoTermsEndTheFileOnce) {
  RtfFileSwitch s;
  s.set_mode(rtfmode::per_proc);
  EXPECT_EQ(s.term(), A::none);  // an empty file is not ended
  s.written();
  EXPECT_EQ(s.term(), A::end_file);
  EXPECT_EQ(s.term(), A::none);
  EXPECT_EQ(s.init(), A::renew);
  s.written();
  EXPECT_EQ(s.term(), A::end_file);
}

}  // namespace
