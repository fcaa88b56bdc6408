/*
 * Drives the yolv* viewer calls and the browser service beneath them, then checks which requests
 * the browser recorded. The fixture clears YOL_VIEWER and old requests before the session starts
 * and gives the session's control block a results window; tests load a VIEW value into the
 * registry and make their calls. The recorded requests live outside the fixture, so set-up and
 * tear-down both empty them.
 */
#include "yol/output/results/viewers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/services/browser.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/stores/registry.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"

using namespace testing_support;

namespace {
namespace fs = std::filesystem;

// A session with a results window whose registry the test fills. No viewer
// program is ever set, so the browser only records what it was asked.
class Viewers : public YolSession {
 protected:
  void SetUp() override {
    unsetenv("YOL_VIEWER");
    host_browser_forget();
    YolSession::SetUp();
    with_doubles();
    block_ = yoltini(nullptr);
    ASSERT_NE(block_, nullptr);
    block_->results_window = &window_;
  }
  void TearDown() override {
    // A capture writes into a string local to a test, so it must not outlast that test.
    host_log_capture(nullptr);
    host_browser_forget();
    YolSession::TearDown();
    // Counted after the session has ended, so a key still open by then fails the test.
    EXPECT_EQ(host_registry_open_keys(), 0);
  }
  static void set_view(const std::string& value) {
    int32_t line = -1;
    ASSERT_EQ(host_registry_load_text("", "YOL\\GUI\\RESULTS\nVIEW = " + value + "\n", &line), 0);
  }
  static size_t shown() { return host_browser_requests().size(); }

  TempLibraries libraries_{"viewers"};
  SessionControlBlock* block_ = nullptr;
  int window_ = 0;
};

TEST_F(Viewers, HtmlIsShownOnlyOnAnExplicitYes) {
  const char path[] = "out/report.html";
  struct Case {
    const char* view;  // "" leaves VIEW absent
    bool shown;
  };
  // The empty case must stay first: the loop does not remove a VIEW it has loaded, so further down
  // it would run with the previous value.
  const Case cases[] = {{"", false},   {"no", false}, {"0", false}, {"perhaps", false},
                        {"-1", false}, {"YES", true}, {"on", true}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    host_browser_forget();
    if (*c.view) set_view(c.view);
    EXPECT_EQ(yolvhtml(path, 15), path);
    ASSERT_EQ(shown(), c.shown ? 1u : 0u);
    if (c.shown) {
      BrowserRequest r = host_browser_requests()[0];
      EXPECT_EQ(r.path, "out/report.html");
      EXPECT_EQ(r.mode, 1);
      EXPECT_FALSE(r.started);  // no viewer is set
    }
  }
}

TEST_F(Viewers, AnUnknownWordIsReportedAndShowsNothing) {
  set_view("perhaps");
  std::string log;
  host_log_capture(&log);
  const char path[] = "a.rtf";
  EXPECT_EQ(yolvhtml(path, 5), path);
  EXPECT_EQ(yolvrtf(path, 5), path);
  host_log_capture(nullptr);
  EXPECT_EQ(shown(), 0u);
  const std::string line =
      "WARNING: The value \"perhaps\" of VIEW in registry key YOL\\GUI\\RESULTS is not valid. Valid values are: NO, "
      "YES, OFF, ON.\n";
  // Both calls check VIEW for themselves, so the same warning is expected twice.
  EXPECT_EQ(log, line + line);
}

TEST_F(Viewers, OtherViewersAndASessionWithoutAResultsWindowShowNothing) {
  set_view("yes");
  const char path[] = "a.pdf";
  EXPECT_EQ(yolvrtf(path, 5), path);
  EXPECT_EQ(yolvpdf(path, 5), path);
  EXPECT_EQ(yolvxls(path, 5), path);
  EXPECT_EQ(yolvterm(path), path);
  EXPECT_EQ(shown(), 0u);
  block_->results_window = nullptr;
  EXPECT_EQ(yolvhtml(path, 5), path);
  EXPECT_EQ(shown(), 0u);
}

TEST_F(Viewers, TheBrowserRefusesWhatCannotBeAPath) {
  EXPECT_EQ(xubrwsr("", 0, 1), browser_st::bad_path);
  EXPECT_EQ(xubrwsr(nullptr, 3, 1), browser_st::bad_path);
  EXPECT_EQ(xubrwsr("a\0b", 3, 1), browser_st::bad_path);
  EXPECT_EQ(xubrwsr("-x.html", 7, 1), 0);
  // The one request is for "-x.html"; the three refused calls recorded nothing.
  EXPECT_EQ(shown(), 1u);
}

}  // namespace
