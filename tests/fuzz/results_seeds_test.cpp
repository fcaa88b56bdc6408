// The seeds of the results-store fuzz target (fuzz/corpus/results_store): a
// results directory's information block as the results tree encodes it and
// members of texts as it writes them (each text an int32 length and its
// bytes), laid out as the target reads them (fuzz/entries/results_inputs.h).
// The test holds the checked-in seeds to what the writers write today; with
// YOL_WRITE_SEEDS=1 it writes them instead. Then every input of the corpus is
// run as the target runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries/results_inputs.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "support/class_builder.h"
#include "support/scratch_member.h"
#include "yol/output/results/results_records.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

enum Part : uint8_t { info, html, dataset, document, image };

const fs::path kCorpus = fs::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / "results_store";

class ResultsSeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    host_log_capture(&log_);
    session_ = std::make_unique<ResultsInputSession>();
    ASSERT_EQ(xysopen(0, &store_, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    ASSERT_EQ(xysopen(store_, &dir_, "\\", 1, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  }
  void TearDown() override {
    xysclos(dir_, 0);
    xysclos(store_, 0);
    session_.reset();
    host_log_capture(nullptr);
    host_classes_reset();
    testing_support::clear_test_classes();
  }

  // A member of texts as the results tree writes one, in its stored bytes.
  Bytes texts(const Texts& list) {
    return testing_support::scratch_member_bytes(dir_, [&](IsHandle m) {
      Status s = 0;
      for (const std::string& t : list) {
        if (!failed(s)) s = xyswrit(m, "i", size32(t.size()));
        if (!failed(s)) s = xyswrit(m, "*c", size32(t.size()), t.data());
      }
      return s;
    });
  }
  static Bytes block(int64_t first_page, int64_t last_page) {
    DirectoryInfo i{};
    i.form = dirinfo::form_output;
    i.counter = -999;
    i.first_page = first_page;
    i.last_page = last_page;
    Bytes b(dirinfo::size);
    directory_info_encode(i, b.data());
    return b;
  }
  static void add(Bytes& input, Part kind, const Bytes& bytes) {
    input.push_back(kind);
    input.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    input.push_back(static_cast<uint8_t>(bytes.size()));
    input.insert(input.end(), bytes.begin(), bytes.end());
  }
  static void hold(const std::string& name, const Bytes& seed) {
    const fs::path file = kCorpus / name;
    if (std::getenv("YOL_WRITE_SEEDS")) {
      fs::create_directories(kCorpus);
      std::ofstream(file, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), seed) << name;
  }

  std::string log_;
  std::unique_ptr<ResultsInputSession> session_;
  IsHandle store_ = 0, dir_ = 0;
};

TEST_F(ResultsSeeds, TheCheckedInSeedsAreWhatTheWritersWrite) {
  Bytes every = {0};
  add(every, info, block(dirinfo::none, dirinfo::none));
  add(every, html, texts({"out.html"}));
  add(every, dataset, texts({"WORK", "CLASS"}));
  add(every, document, texts({"Doc", "\\Doc\\Table#1"}));
  add(every, image, texts({"a.png", "b.png"}));
  hold("valid-texts-and-data-set", every);
  Bytes range = {2};
  add(range, info, block(1, 7));
  add(range, html, texts({"out.html"}));
  hold("valid-page-range-and-graph-chain", range);
  Bytes short_block = {0};
  const Bytes whole = block(1, 3);
  add(short_block, info, Bytes(whole.begin(), whole.begin() + 40));
  hold("damaged-short-information-block", short_block);
  Bytes negative = {0};
  add(negative, info, block(dirinfo::none, dirinfo::none));
  add(negative, html, {0xFF, 0xFF, 0xFF, 0xF0, 'x'});
  hold("hostile-negative-text-length", negative);
}

// Every input ends with a defined status; the valid seeds are read without an
// error and the damaged ones are refused.
TEST_F(ResultsSeeds, EveryInputOfTheCorpusEnds) {
  ASSERT_TRUE(fs::is_directory(kCorpus));
  size_t inputs = 0;
  for (const auto& e : fs::directory_iterator(kCorpus)) {
    std::ifstream in(e.path(), std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string name = e.path().filename().string();
    const Status s = query_results_input(session_->server(), bytes.data(), bytes.size());
    if (name.rfind("valid-", 0) == 0) {
      EXPECT_EQ(s, 0) << name << ": " << log_;
    } else if (name.rfind("damaged-", 0) == 0) {
      EXPECT_TRUE(failed(s)) << name;
    }
    ++inputs;
  }
  EXPECT_GE(inputs, 4u);
}
}  // namespace
