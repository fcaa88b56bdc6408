// yoleqp: selection entries against output paths, bottom up.
#include "yol/output/server/path_matching.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/pools.h"

namespace {
// One path level as a table row writes it. The defaults let a row give just a name, and a null
// name, passed on with length 0, makes an entry that selects by label alone.
struct Level {
  const char* name;
  const char* label = nullptr;
  int32_t count = 0;
  bool hidden = false;
};

class PathMatching : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = wmrpc(0, 1024, 0, nullptr);
    host_log_capture(&log_);
  }
  void TearDown() override {
    // The capture holds the address of log_, so it has to end before the fixture and its string go
    // away.
    host_log_capture(nullptr);
    xmpoold(pool_);
  }
  // Adds the levels from the top down, with node carried from one yoladdp call to the next, and
  // returns the last one: {{"Proc"}, {"Means"}} gives the Means node, where the comparison begins.
  // The nodes live in pool_, so a test frees none of them itself.
  OutputPathNode* make(std::vector<Level> levels) {
    OutputPathNode* node = nullptr;
    for (const Level& l : levels) {
      const int32_t nl = l.name ? static_cast<int32_t>(std::strlen(l.name)) : 0;
      const int32_t ll = l.label ? static_cast<int32_t>(std::strlen(l.label)) : 0;
      EXPECT_EQ(yoladdp(&node, pool_, l.count, l.name, nl, 0, l.label, ll, 0, l.hidden ? pathflag::hidden : 0), 0);
    }
    return node;
  }
  // The text is copied without a terminator, so length alone says where it ends; the name must fit
  // in text.
  static ProcedureName proc(const char* name) {
    ProcedureName p{};
    p.length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(p.text, name, static_cast<size_t>(p.length));
    return p;
  }
  Pool* pool_ = nullptr;
  std::string log_;
};

struct Case {
  const char* what;
  std::vector<Level> entry;
  std::vector<Level> path;
  // With 1, an entry whose count is not 0 is refused; with 0 the count plays no part, so {"T",
  // nullptr, 2} matches T.
  int32_t compare_counts;
  const char* procedure;  // null: none
  int32_t expected;
};

TEST_F(PathMatching, Table) {
  const Case cases[] = {
      {"a name at any depth", {{"Means"}}, {{"Proc"}, {"ByGroup1"}, {"Means"}}, 1, nullptr, 1},
      {"names ignore case", {{"MEANS"}}, {{"Proc"}, {"means"}}, 1, nullptr, 1},
      {"another name", {{"Means"}}, {{"Proc"}, {"Freq"}}, 1, nullptr, 0},
      {"a longer entry matches the bottom levels", {{"Proc"}, {"Means"}}, {{"Top"}, {"Proc"}, {"Means"}}, 1, nullptr, 1},
      {"a higher level that differs", {{"Other"}, {"Means"}}, {{"Proc"}, {"Means"}}, 1, nullptr, 0},
      {"the path runs out first", {{"A"}, {"Proc"}, {"Means"}}, {{"Proc"}, {"Means"}}, 1, nullptr, 1},
      {"a label ignoring case", {{nullptr, "summary statistics"}}, {{"Proc"}, {"Means", "Summary Statistics"}}, 1,
       nullptr, 1},
      {"a label is not a name", {{nullptr, "Means"}}, {{"Proc"}, {"Means"}}, 1, nullptr, 0},
      {"a counted entry while its count is not 0", {{"T", nullptr, 1}}, {{"P"}, {"T"}}, 1, nullptr, 0},
      {"a counted entry once counted down", {{"T", nullptr, 0}}, {{"P"}, {"T"}}, 1, nullptr, 1},
      {"counts ignored", {{"T", nullptr, 2}}, {{"P"}, {"T"}}, 0, nullptr, 1},
      {"a hidden level on the path is skipped", {{"Proc"}, {"Means"}},
       {{"Proc"}, {"Hidden", nullptr, 0, true}, {"Means"}}, 1, nullptr, 1},
      {"a hidden level on the entry is skipped", {{"Proc"}, {"X", nullptr, 0, true}, {"Means"}},
       {{"Proc"}, {"Means"}}, 1, nullptr, 1},
      {"an earlier output name in its procedure", {{"Table"}}, {{"Freq"}, {"CrossTabFreqs"}}, 1, "freq", 1},
      {"an earlier output name in another procedure", {{"Table"}}, {{"Means"}, {"CrossTabFreqs"}}, 1, "MEANS", 0},
      {"an earlier name without a procedure", {{"Table"}}, {{"Freq"}, {"CrossTabFreqs"}}, 1, nullptr, 0},
      {"an earlier name does not rescue a higher level", {{"Other"}, {"CrossTabFreqs"}}, {{"Freq"}, {"CrossTabFreqs"}},
       1, "FREQ", 0},
      {"an earlier name does not rescue a higher level mismatch below it", {{"Other"}, {"Table"}},
       {{"Freq"}, {"CrossTabFreqs"}}, 1, "FREQ", 0},
      {"a procedure name is a whole name", {{"Table"}}, {{"Freq"}, {"CrossTabFreqs"}}, 1, "FRE", 0},
  };
  for (const Case& c : cases) {
    // A row without a procedure passes a null pointer below, not this empty name.
    const ProcedureName p = c.procedure ? proc(c.procedure) : ProcedureName{};
    // The last argument, 0, turns off the note about earlier names, which the empty log after the
    // loop relies on.
    EXPECT_EQ(yoleqp(make(c.entry), make(c.path), c.compare_counts, c.procedure ? &p : nullptr, 0), c.expected)
        << c.what;
  }
  EXPECT_EQ(yoleqp(nullptr, make({{"A"}}), 1, nullptr, 0), 1) << "no entry";
  // Checked after all rows, including the one where Table matches CrossTabFreqs through its
  // earlier name.
  EXPECT_TRUE(log_.empty());
}

TEST_F(PathMatching, AnEarlierNameIsNotedWithTheLogFlag) {
  const ProcedureName p = proc("FREQ");
  // The same match as in the table, but with the log flag set to 1.
  EXPECT_EQ(yoleqp(make({{"Table"}}), make({{"Freq"}, {"CrossTabFreqs"}}), 1, &p, 1), 1);
  EXPECT_NE(log_.find("the output name Table is now CrossTabFreqs"), std::string::npos) << log_;
  // Without this the first call's note would still be there and the check for an empty log would
  // fail.
  log_.clear();
  EXPECT_EQ(yoleqp(make({{"CrossTabFreqs"}}), make({{"Freq"}, {"CrossTabFreqs"}}), 1, &p, 1), 1);
  EXPECT_TRUE(log_.empty()) << "a match by the current name is not noted";
}
}  // namespace
