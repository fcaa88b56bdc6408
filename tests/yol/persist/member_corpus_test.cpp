// Every seed of the member readers' fuzz corpus, run through the same entry
// point as the fuzz target: each must end with a defined status.
#include "yol/persist/member_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "support/yol_session.h"

using namespace testing_support;

namespace {

// Gives each test a session with two doubles, SERVER and STATEMENT, and a procedure control block,
// and collects the host's log lines in log_ so that a test can tell a silent read from one that
// complained.
class MemberCorpus : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    add_double("SERVER");
    add_double("STATEMENT");
    ASSERT_NE(yolilcb(session_->context, tcbkind::procedure), nullptr);
    host_log_capture(&log_);
  }
  void TearDown() override {
    // The capture was given the address of log_, a member of this fixture, so it has to end before
    // the fixture is destroyed.
    host_log_capture(nullptr);
    YolSession::TearDown();
  }
  std::string log_;
};

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What each checked-in seed answers. Seeds that a fuzzing run adds to the
// folder are only held to a defined status.
const std::map<std::string, Status> kExpected = {
    {"valid-strings", 0},
    {"valid-empty-strings", 0},
    {"valid-bag-items", 0},
    {"valid-scalar-set", 0},
    {"valid-null-object", 0},
    {"valid-metadata-two-columns", 0},
    {"damaged-metadata-column-count", st::make(0x801221C2u)},
    // A string that cannot be restored leaves a null handle in its table.
    {"damaged-strings-five-values", 0},
    {"damaged-strings-deep", 0},
    {"damaged-strings-format-name", 0},
    {"damaged-strings-seventeen-arguments", 0},
    {"damaged-strings-count", st::stream_unreadable},
    {"damaged-strings-negative-count", st::stream_unreadable},
    {"damaged-strings-cut", st::stream_unreadable},
    {"damaged-bag-cut", st::stream_unreadable},
    {"damaged-bag-negative-count", st::stream_unreadable},
    {"damaged-bag-deep-lists", st::stream_unreadable},
    {"damaged-bag-index-beyond-table", st::stream_unreadable},
    {"damaged-bag-huge-count", st::stream_unreadable},
    {"damaged-scalar-set-count", st::stream_unreadable},
    {"damaged-object-tag-138", st::stream_unreadable},
    {"damaged-object-long-package", st::stream_unreadable},
    {"damaged-object-without-restore", st::no_method},
    {"damaged-object-unknown-class", st::class_not_found},
    {"damaged-input-short", st::stream_unreadable},
    {"damaged-input-strings-length", st::stream_unreadable},
    {"damaged-input-unknown-reader", st::stream_unreadable},
};

// Every status named in kExpected is also in this list. A new expected status has to be added here
// too, or its seed fails the first check of the test even when it answers what the table says.
bool defined(Status s) {
  for (Status known : {Status{0}, st::stream_unreadable, st::short_read, st::out_of_memory, st::no_method,
                       st::class_not_found, st::bad_item, st::make(0x801221C2u)})
    if (s == known) return true;
  return false;
}

// Walks the folder first and records each answer by file name, then compares the table with those
// records. Extra files are therefore allowed, while a listed seed that has gone is an error.
TEST_F(MemberCorpus, EverySeedEndsWithADefinedStatus) {
  const std::filesystem::path folder = std::filesystem::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / "member_readers";
  std::map<std::string, Status> seen;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::vector<uint8_t> bytes = read_file(entry.path());
    const std::string name = entry.path().filename().string();
    // Emptied for each seed, so that lines logged for a damaged seed are not counted against the
    // next valid one, which must log nothing.
    log_.clear();
    const Status s = read_member_input(session_->context, bytes.data(), bytes.size());
    seen[name] = s;
    EXPECT_TRUE(defined(s)) << name << " answered " << std::hex << s;
    if (name.starts_with("valid-")) {
      EXPECT_EQ(log_, "") << name;
    }
  }
  for (const auto& [name, want] : kExpected) {
    // Checked before the lookup below, because operator[] would insert a zero status for an absent
    // name and a seed expected to answer 0 would seem to pass.
    ASSERT_TRUE(seen.count(name)) << name << " is missing from the corpus";
    EXPECT_EQ(seen[name], want) << name;
  }
}

}  // namespace
