/*
 * Drives yolgrph, which switches graphics on or off for one of two users, each marked by its own
 * option bit in the session block. Each user has its own destination, opened and closed through a
 * server double that logs the calls and numbers the destinations from 100. The tests compare both
 * the block's state and the logged calls, since either could be right while the other is wrong.
 * Later tests cover failed opens, the closing at session end, and the registry setting that
 * switches graphics on when a session starts.
 */
#include "yol/core/graphics_switch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/stores/libraries.h"
#include "host/stores/registry.h"
#include "tests/yol/output/server_double.h"
#include "support/temp_libraries.h"

using namespace testing_support;

namespace {
namespace fs = std::filesystem;

constexpr uint32_t kStat = sessopt::statgraph;
constexpr uint32_t kStatic = sessopt::static_graph;

// One call of yolgrph with the state expected right after it. For example "0x4020 100 101" means
// that both bits are set, the kStat user holds destination 100 and the kStatic user holds 101.
struct Step {
  int32_t on;
  uint32_t user;
  const char* state;  // after the step: "bits pair-of-0x20 pair-of-0x4000"
};

// The steps run in order on one block; calls is the complete server log they must leave, so an
// extra open or close fails the test too.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> calls;
};

class GraphicsSwitch : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    add_server_double();
    block_ = yoltini(nullptr);
    ASSERT_NE(block_, nullptr);
  }

  // The user bits and each user's destination identity ("-" when none).
  std::string state() const {
    // An identity without a destination object prints with a "?", such as "100?", so a
    // half-cleared pair cannot match an expected state.
    auto pair = [](int64_t identity, const Object* destination) {
      if (!identity && !destination) return std::string("-");
      return std::to_string(identity) + (destination ? "" : "?");
    };
    char bits[16];
    // The "#" flag adds 0x to nonzero values alone, which is why the state with no bits reads "0"
    // and not "0x0".
    std::snprintf(bits, sizeof bits, "%#x", block_->options & (kStat | kStatic));
    return std::string(bits) + " " + pair(block_->graphics_identity, block_->graphics_destination) + " " +
           pair(block_->static_graph->identity, block_->static_graph->destination);
  }

  SessionControlBlock* block_ = nullptr;
};

TEST_F(GraphicsSwitch, EachUserOpensAndClosesItsOwnDestinationInEveryOrder) {
  // In "restart", the first -1 finds nothing open and just opens 100. The last -1 closes 100 and
  // opens 102, because 101 went to the other user in between. A switch value of 2 changes nothing,
  // whether the bit is on or off.
  const Sequence sequences[] = {
      {"on twice opens once", {{1, kStat, "0x20 100 -"}, {1, kStat, "0x20 100 -"}}, {"open DOCUMENT 100"}},
      {"off without on", {{0, kStat, "0 - -"}, {0, kStatic, "0 - -"}}, {}},
      {"other switch values",
       {{2, kStat, "0 - -"}, {1, kStat, "0x20 100 -"}, {2, kStat, "0x20 100 -"}},
       {"open DOCUMENT 100"}},
      {"statistical off first",
       {{1, kStat, "0x20 100 -"}, {1, kStatic, "0x4020 100 101"}, {0, kStat, "0x4000 - 101"}, {0, kStatic, "0 - -"}},
       {"open DOCUMENT 100", "open DOCUMENT 101", "close 100", "close 101"}},
      {"static off first",
       {{1, kStat, "0x20 100 -"}, {1, kStatic, "0x4020 100 101"}, {0, kStatic, "0x20 100 -"}, {0, kStat, "0 - -"}},
       {"open DOCUMENT 100", "open DOCUMENT 101", "close 101", "close 100"}},
      {"static on first",
       {{1, kStatic, "0x4000 - 100"}, {1, kStat, "0x4020 101 100"}, {0, kStat, "0x4000 - 100"}, {0, kStatic, "0 - -"}},
       {"open DOCUMENT 100", "open DOCUMENT 101", "close 101", "close 100"}},
      {"off and on again opens anew",
       {{1, kStat, "0x20 100 -"},
        {1, kStatic, "0x4020 100 101"},
        {0, kStat, "0x4000 - 101"},
        {1, kStat, "0x4020 102 101"}},
       {"open DOCUMENT 100", "open DOCUMENT 101", "close 100", "open DOCUMENT 102"}},
      {"restart",
       {{-1, kStat, "0x20 100 -"}, {1, kStatic, "0x4020 100 101"}, {-1, kStat, "0x4020 102 101"}},
       {"open DOCUMENT 100", "open DOCUMENT 101", "close 100", "open DOCUMENT 102"}},
  };
  for (const auto& seq : sequences) {
    SCOPED_TRACE(seq.name);
    server_double().calls.clear();
    // The expected identities are written out in the table, so the numbering has to start over for
    // each sequence.
    server_double().next_identity = 100;
    for (const auto& step : seq.steps) {
      EXPECT_EQ(yolgrph(block_, step.on, step.user), 0);
      EXPECT_EQ(state(), step.state) << "after " << step.on << " for " << step.user;
    }
    EXPECT_EQ(server_double().calls, seq.calls);
    // All sequences share one block. Switching both users off gives the next one a closed start,
    // and the log of these closes is cleared at the top of the loop.
    yolgrph(block_, 0, kStat);
    yolgrph(block_, 0, kStatic);
  }
}

TEST_F(GraphicsSwitch, OpenRequestNamesTheSessionContextAndFailuresOpenNothing) {
  EXPECT_EQ(yolgrph(nullptr, 1, kStat), 0);  // the current task's session
  ASSERT_EQ(server_double().open_contexts.size(), 1u);
  EXPECT_EQ(server_double().open_contexts[0], block_->context);

  // The refused open must leave no trace for the second user: its bit stays clear and its pair
  // stays "-", while the first user keeps destination 100.
  server_double().open_status = st::out_of_memory;
  EXPECT_EQ(yolgrph(block_, 1, kStatic), st::out_of_memory);
  EXPECT_EQ(state(), "0x20 100 -");

  EXPECT_EQ(yolgrph(block_, 1, 0x40), st::make(0x80122004u));  // not a user bit
  // The one entry is the successful open at the top; neither the refused open nor the invalid user
  // bit added a call.
  EXPECT_EQ(server_double().calls.size(), 1u);
}

TEST_F(GraphicsSwitch, SessionEndClosesEveryUsersDestination) {
  ASSERT_EQ(yolgrph(block_, 1, kStat), 0);
  ASSERT_EQ(yolgrph(block_, 1, kStatic), 0);
  // Nobody switched graphics off, so the end of the context has to close both destinations itself.
  host_context_end(block_->context);
  EXPECT_EQ(server_double().calls,
            (std::vector<std::string>{"open DOCUMENT 100", "open DOCUMENT 101", "close 100", "close 101"}));
}

// A session in a results window switches statistical graphics on when the
// registry says so.
class GraphicsAtSessionStart : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    add_server_double();
  }
  // The count of open keys is read after the base teardown, so a key that the session start opened
  // and did not close shows up here.
  void TearDown() override {
    YolSession::TearDown();
    EXPECT_EQ(host_registry_open_keys(), 0);
  }
  TempLibraries libraries_{"graphics"};
};

TEST_F(GraphicsAtSessionStart, StatgraphicsYesInAResultsWindowSession) {
  int32_t line = -1;
  ASSERT_EQ(host_registry_load_text("", "YOL\\GUI\\RESULTS\nSTATGRAPHICS = yes\n", &line), 0);
  // This value is what separates this test from the next one, which loads the same registry text
  // and gets no graphics.
  host_set_executive_value(session_, "__EXECUTIVE_RUNMODE", "", 2);
  SessionControlBlock* b = yoltini(nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->options & kStat, kStat);
  EXPECT_EQ(server_double().calls, std::vector<std::string>{"open DOCUMENT 100"});
}

TEST_F(GraphicsAtSessionStart, NoResultsWindowNoGraphics) {
  int32_t line = -1;
  ASSERT_EQ(host_registry_load_text("", "YOL\\GUI\\RESULTS\nSTATGRAPHICS = yes\n", &line), 0);
  SessionControlBlock* b = yoltini(nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->options & kStat, 0u);
  EXPECT_TRUE(server_double().calls.empty());
}

}  // namespace
