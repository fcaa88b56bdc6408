// The sort driver: records come back in key order, equal keys in the order
// they came, whether sorted in memory or through runs in work files merged
// in one or several passes; failures of the callbacks end the sort with
// their status and the finish routine still runs.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "subs/include/zsort.h"

#include "host/core/narrowing.h"

namespace {
// A record: a 4-byte big-endian key of few distinct values (so ties abound)
// and the 4-byte position it came from.
struct Feed {
  std::vector<uint32_t> keys;
  size_t next = 0;
  std::vector<std::pair<uint32_t, uint32_t>> out;
  int32_t fail_get_at = -1, fail_put_at = -1;
  int finished = 0;
};

Feed& feed(SortRequest* r) { return *static_cast<Feed*>(r->context); }

int32_t get(SortRequest* r, uint8_t* record) {
  Feed& f = feed(r);
  if (static_cast<int32_t>(f.next) == f.fail_get_at) return -7;
  if (f.next == f.keys.size()) return sortst::end;
  const uint32_t k = f.keys[f.next], at = static_cast<uint32_t>(f.next++);
  for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(k >> (24 - 8 * i));
  std::memcpy(record + 4, &at, 4);
  return 0;
}
int32_t put(SortRequest* r, const uint8_t* record) {
  Feed& f = feed(r);
  if (size32(f.out.size()) == f.fail_put_at) return -9;
  uint32_t k = 0, at = 0;
  for (int i = 0; i < 4; ++i) k = k << 8 | record[i];
  std::memcpy(&at, record + 4, 4);
  f.out.emplace_back(k, at);
  return 0;
}
int32_t start(SortRequest* r) {
  r->get = get;
  r->put = put;
  r->record_length = 8;
  r->key_length = 4;
  return 0;
}
int32_t finish(SortRequest* r) {
  ++feed(r).finished;
  return 0;
}

SortRequest request(Feed* f, int64_t memory) {
  SortRequest r;
  r.start = start;
  r.finish = finish;
  r.memory_limit = memory;
  r.context = f;
  return r;
}

std::vector<uint32_t> random_keys(size_t n, uint32_t distinct) {
  std::mt19937 engine(20261217);
  std::uniform_int_distribution<uint32_t> pick(0, distinct - 1);
  std::vector<uint32_t> keys(n);
  for (uint32_t& k : keys) k = pick(engine) * 0x01010101u;  // every byte of the key matters
  return keys;
}

TEST(Zsort, SortsStablyInMemoryAndThroughRuns) {
  const struct {
    const char* what;
    size_t records;
    int64_t memory;
    bool spilled;
  } cases[] = {{"in memory", 1000, 0, false},
               {"one merge", 1000, 8 * 100, true},
               {"merges of merges", 5000, 8 * 10, true},  // 500 runs: more than one merge takes
               {"no records", 0, 0, false},
               {"exactly one buffer", 100, 8 * 100, true}};
  for (const auto& c : cases) {
    Feed f;
    f.keys = random_keys(c.records, 37);
    SortRequest r = request(&f, c.memory);
    ASSERT_EQ(zsort(&r), 0) << c.what;
    EXPECT_EQ(r.runs_written > 0, c.spilled) << c.what;
    ASSERT_EQ(f.out.size(), c.records) << c.what;
    for (size_t i = 1; i < f.out.size(); ++i) {
      ASSERT_LE(f.out[i - 1].first, f.out[i].first) << c.what << " at " << i;
      if (f.out[i - 1].first == f.out[i].first) {
        ASSERT_LT(f.out[i - 1].second, f.out[i].second) << c.what;
      }
    }
    EXPECT_EQ(f.finished, 1) << c.what;
  }
}

TEST(Zsort, CallbackFailuresEndTheSortAndFinishStillRuns) {
  const struct {
    const char* what;
    int32_t get_at, put_at;
    int64_t memory;
    int32_t status;
  } cases[] = {{"get in memory", 10, -1, 0, -7},
               {"get after a run was written", 150, -1, 8 * 100, -7},
               {"put in memory", -1, 3, 0, -9},
               {"put while merging", -1, 3, 8 * 100, -9}};
  for (const auto& c : cases) {
    Feed f;
    f.keys = random_keys(300, 5);
    f.fail_get_at = c.get_at;
    f.fail_put_at = c.put_at;
    SortRequest r = request(&f, c.memory);
    EXPECT_EQ(zsort(&r), c.status) << c.what;
    EXPECT_EQ(f.finished, 1) << c.what;
  }
  // A request without a record source, or a key longer than the record.
  Feed f;
  SortRequest r = request(&f, 0);
  r.start = nullptr;
  EXPECT_EQ(zsort(&r), sortst::bad_request);
  r.start = start;
  r.finish = nullptr;
  r.start = [](SortRequest* q) {
    start(q);
    q->key_length = 9;
    return 0;
  };
  EXPECT_EQ(zsort(&r), sortst::bad_request);
  EXPECT_EQ(zsort(nullptr), sortst::bad_request);
}

}  // namespace

namespace {
// Keys of doubles compare as the numbers do, missing values first; the
// descending key reverses the order; the number comes back from its key.
TEST(Zsort, DoubleKeysCompareAsTheNumbers) {
  const double missing = std::bit_cast<double>(uint64_t{0xFFFFFE0000000000});
  const double special = std::bit_cast<double>(uint64_t{0xFFFFFA0000000000});  // another missing value
  const std::vector<double> ordered = {-1e308, -2.5, -1e-300, 0.0, 1e-300, 1.0, 2.5, 1e308, INFINITY};
  auto key = [](double v) {
    std::array<uint8_t, 8> k{};
    zsort_double_key(v, k.data());
    return k;
  };
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_LT(key(ordered[i]), key(ordered[i + 1])) << ordered[i];
    auto a = key(ordered[i]), b = key(ordered[i + 1]);
    zsort_complement(a.data(), 8);
    zsort_complement(b.data(), 8);
    EXPECT_GT(a, b) << "descending " << ordered[i];
  }
  for (double m : {missing, special}) EXPECT_LT(key(m), key(-1e308));
  EXPECT_EQ(key(-0.0), key(0.0));
  for (double v : ordered) EXPECT_EQ(zsort_double(key(v).data()), v);
  EXPECT_EQ(std::bit_cast<uint64_t>(zsort_double(key(missing).data())), std::bit_cast<uint64_t>(missing));
  EXPECT_FALSE(std::signbit(zsort_double(key(-0.0).data())));
}
}  // namespace
