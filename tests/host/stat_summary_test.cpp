// "Stat"."Summary" computing statistics of a data set's variable: every
// statistic against numpy/scipy (tests/host/references/summary_statistics.py),
// with and without weights, what the data cannot give, what it refuses, and
// the whole computation through the failure loop.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/datasets.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/statistics/summary_statistics.h"
#include "host/core/tasks.h"
#include "support/failure_loop.h"
#include "support/temp_libraries.h"

namespace {
using testing_support::FailureCase;
using testing_support::TempLibraries;

// All exponent bits are set and the fraction is not zero, so this is a NaN. It compares unequal
// even to itself, which is why is_missing looks at the bits.
const double kMissing = std::bit_cast<double>(uint64_t{0xFFFFFE0000000000});

struct Expected {
  int32_t statistic;
  double value;
};
constexpr Expected kUnweighted[] = {
    {1, 13},
    {2, 1},
    {3, 0.5},
    {4, 9},
    {5, 8.5},
    {6, 13},
    {8, 57.5},
    {13, 4.4230769230769234},
    {14, 89.42307692307692},
    {15, 343.75},
    {16, 7.4519230769230766},
    {17, 2.7298210704958441},
    {19, 61.717693767732115},
    {20, 0.75711614173190489},
    {21, 5.8420058420087635},
    {22, 7.9360594495661791e-05},
    {24, 6.0726912862276645},
    {25, 2.7734625599261822},
    {28, 0.2262643867022345},
    {29, -1.0228081733043228},
    {39, 3.75},
    {40, 0.5},
    {41, 0.5},
    {43, 2.75},
    {44, 4},
    {45, 6.5},
    {46, 8.25},
    {47, 9},
    {48, 9}};
// Here the weights take the place of the count in the mean: 79.75 / 20.25 = 3.9382716. The
// variance still divides by 12, as 142.9228 / 12 = 11.9102 shows.
constexpr Expected kWeighted[] = {
    {1, 13},
    {2, 1},
    {3, 0.5},
    {4, 9},
    {5, 8.5},
    {6, 20.25},
    {8, 79.75},
    {13, 3.9382716049382718},
    {14, 142.92283950617283},
    {15, 457},
    {16, 11.910236625514402},
    {17, 3.4511210679305937},
    {19, 87.630346865949235},
    {20, 0.76691579287346523},
    {21, 5.1352073350614313},
    {22, 0.00024695683656257751},
    {24, 5.6092375737224698},
    {25, 2.2673056361540738},
    {28, 0.24321799150155454},
    {29, -0.79180932400478632},
    {39, 4.25},
    {40, 0.5},
    {41, 0.5},
    {43, 1.25},
    {44, 3.5},
    {45, 5.5},
    {46, 8.25},
    {47, 9},
    {48, 9}};

// The analysis variable X (one missing value among them), its weights W and
// a text T, in data set WORK.<name>.
Status write_values(const char* name, const std::vector<double>& x, const std::vector<double>& w) {
  // w needs at least as many entries as x, since the loop reads both by the same index. The status
  // is carried along, so a failed step skips the rest and still reaches the cleanup.
  MemberDescriptor member{};
  DsHandle ds = 0, transfer = 0;
  Status s = host_member_descriptor("WORK", name, "DATA", &member);
  if (!failed(s)) s = xoopen(&ds, &member, ds_open::output);
  if (!failed(s)) s = xvputi(ds, 3, 0, &transfer);
  double value = 0, weight = 0;
  char text[8] = {'a', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const char* names[] = {"X", "W", "T"};
  // The addresses are bound once, and each row is then taken from whatever the variables hold.
  // They have to outlive the transfer, and a row's values must be assigned before xyvput.
  void* slots[] = {&value, &weight, text};
  for (int i = 0; i < 3 && !failed(s); ++i) {
    VariableDescriptor d{};
    xvnamei(&d);
    d.type = i == 2 ? ds_type::character : ds_type::numeric;
    d.length = 8;
    d.name = names[i];
    d.name_length = 1;
    s = xvputd(transfer, &d, 0, slots[i], 8);
  }
  if (!failed(s)) s = xvpute(transfer);
  for (size_t i = 0; i < x.size() && !failed(s); ++i) {
    value = x[i];
    weight = w[i];
    s = xyvput(transfer, 0);
    if (!failed(s)) s = xoadd(ds);
  }
  // The transfer is released before the data set it belongs to is closed, after a failure as well.
  if (transfer) xvputt(transfer);
  if (ds) {
    // A half-written data set is discarded. The status of the close counts only when nothing
    // failed earlier, so it cannot hide the first error.
    const Status c = xoclose(ds, failed(s) ? ds_close::discard : 0);
    if (!failed(s)) s = c;
  }
  return s;
}

const std::vector<double> kX = {3.5, 1.25, 4.0, 1.25, 5.5, 9.0, kMissing, 2.75, 6.5, 3.0, 5.0, 8.25, 0.5, 7.0};
// The weight at the missing value's place, 1, drops out with it: all weights add up to 21.25 and
// the expected sum of weights is 20.25.
const std::vector<double> kW = {1, 2, 0.5, 3, 1, 1.5, 1, 2, 1, 0.25, 4, 1, 2, 1.0};

// The libraries are declared first, so they exist before the data sets are written and are removed
// last, after the destructor has ended the session.
struct SummaryEnv {
  SummaryEnv() : libraries("summary") {
    session = host_session_begin("T");
    EXPECT_EQ(write_values("values", kX, kW), 0);
    EXPECT_EQ(write_values("one", {2.5}, {1}), 0);
  }
  ~SummaryEnv() {
    host_session_end(session);
    host_classes_reset();
  }
  TempLibraries libraries;
  Session* session = nullptr;
};

AttributeItem i64(int64_t v) { return item_i64(attr::positional, v); }

// One statistic of X (weighted by W when asked) through the class's calls,
// as the expression operator makes them; `variable` names the analysis
// variable by number.
Status statistic(const char* member_name, int32_t number, bool weighted, double* value, int32_t variable = 1) {
  // Opens the data set, creates the summary over it, sets up one analysis with one variable and
  // one requested statistic, directs it to output 1, runs it and reads a single row. Every call
  // depends on the ones before, and the status stops the chain at the first failure.
  MemberDescriptor member{};
  DsHandle ds = 0;
  Object* summary = nullptr;
  Status s = host_member_descriptor("WORK", member_name, "DATA", &member);
  if (!failed(s)) s = xoopen(&ds, &member, ds_open::input);
  if (!failed(s)) {
    AttributeItem set = item_of(attr::data_set, ty::v64);
    set.v.i64 = static_cast<int64_t>(ds);
    s = host_new_inst("stat", "summary", &summary, nullptr, 1, &set);
  }
  // Statistics from first_quantile upwards go through the quantile calls and the rest through the
  // moment calls; the two sequences differ in their selectors and in the option set for moments.
  const bool quantile = number >= summary_stat::first_quantile;
  AttributeItem out = item_of(attr::positional, ty::i64), w = item_of(attr::positional, ty::i64),
                v = item_of(attr::positional, ty::i64);
  if (!failed(s)) s = send(summary, sel::clear_analyses, out);
  if (!failed(s)) s = send(summary, sel::open_summary_output, i64(1), item_i32(attr::positional, 0));
  if (!failed(s)) s = send(summary, quantile ? sel::new_quantiles : sel::new_moments, w);
  if (!failed(s)) s = send(summary, quantile ? sel::quantiles_to_output : sel::moments_to_output, i64(1), i64(w.v.i64));
  if (!failed(s) && !quantile) s = send(summary, sel::moment_option, i64(w.v.i64), i64(32));
  // The vector holds copies, so the new variable's number comes back in add[2] and not in v, and
  // has to be copied out after the send. The optional weight is appended behind it, which keeps
  // that index fixed; 2 is W in the order X, W, T.
  std::vector<AttributeItem> add = {i64(w.v.i64), i64(variable), v};
  if (weighted) add.push_back(item_i32(attr::weight_variable, 2));
  if (!failed(s)) s = send(summary, quantile ? sel::add_quantile_variable : sel::add_moment_variable, add);
  v = add[2];
  if (!failed(s))
    s = send(summary, quantile ? sel::request_quantile : sel::request_moment, i64(w.v.i64), i64(number),
             item_i64(attr::statistic_variable, v.v.i64));
  if (!failed(s))
    s = send(summary, quantile ? sel::output_quantile : sel::output_moment, i64(w.v.i64), i64(number), i64(v.v.i64),
             i64(0));
  if (!failed(s)) s = send(summary, sel::summary_threads, item_flag(attr::positional, 0));
  if (!failed(s)) s = send(summary, sel::start_source);
  if (!failed(s)) s = send(summary, sel::start_summary_output, i64(1), item_i32(attr::positional, 0));
  AttributeItem row = item_of(attr::positional, ty::i32);
  if (!failed(s)) s = send(summary, sel::next_summary_row, i64(1), row);
  *value = kMissing;
  if (!failed(s)) s = send(summary, sel::summary_value, i64(1), item_ptr(attr::positional, value));
  // A run that succeeds without delivering its row counts as a failure here, so a caller does not
  // mistake the preset missing value for a result.
  if (!failed(s) && row.v.i32 != 1) s = st::bad_item;
  // The summary reads from the data set, so it goes first. Both are released after a failure too,
  // which the open-handle checks in the tests rely on.
  if (summary) host_delete(summary);
  if (ds) xoclose(ds, 0);
  return s;
}

// Tests the top 16 bits only, so a usual quiet NaN such as 0x7FF8... is not taken for a missing
// value.
bool is_missing(double v) { return (std::bit_cast<uint64_t>(v) >> 48) == 0xFFFF; }

TEST(StatSummary, EveryStatisticAsScipyGivesIt) {
  SummaryEnv env;
  for (const bool weighted : {false, true})
    for (const Expected& e : weighted ? std::span<const Expected>(kWeighted) : std::span<const Expected>(kUnweighted)) {
      double value = 0;
      ASSERT_EQ(statistic("values", e.statistic, weighted, &value), 0) << e.statistic;
      // The tolerance is relative above 1 and absolute below: 343.75 may be off by about 3.4e-8,
      // while 7.9e-05 may be off by 1e-10.
      EXPECT_NEAR(value, e.value, 1e-10 * std::max(1.0, std::fabs(e.value)))
          << "statistic " << e.statistic << (weighted ? " weighted" : "");
    }
  EXPECT_EQ(host_datasets_open_handles(), 0);
}

// With one value the divisor n - 1 is 0, so the variance and what is built on it cannot be given,
// while count, mean and median still can. The call itself succeeds in both cases.
TEST(StatSummary, WhatOneValueCannotGiveIsMissing) {
  SummaryEnv env;
  const struct {
    int32_t statistic;
    bool missing;
  } cases[] = {{summary_stat::n, false},    {summary_stat::mean, false}, {summary_stat::median, false},
               {summary_stat::std, true},   {summary_stat::var, true},   {summary_stat::stderr_, true},
               {summary_stat::t, true},     {summary_stat::probt, true}, {summary_stat::uclm, true},
               {summary_stat::skew, true},  {summary_stat::kurt, true}};
  for (const auto& c : cases) {
    double value = 0;
    ASSERT_EQ(statistic("one", c.statistic, false, &value), 0) << c.statistic;
    EXPECT_EQ(is_missing(value), c.missing) << c.statistic;
  }
}

TEST(StatSummary, RefusesWhatItCannotCompute) {
  SummaryEnv env;
  double value = 0;
  // A text variable, a variable the data set does not have, an unknown statistic.
  EXPECT_TRUE(failed(statistic("values", summary_stat::mean, false, &value, 3)));
  // The data set has three variables, so 9 is past the end; 3 above is the text T.
  EXPECT_TRUE(failed(statistic("values", summary_stat::mean, false, &value, 9)));
  EXPECT_TRUE(failed(statistic("values", 7, false, &value)));
  EXPECT_EQ(host_datasets_open_handles(), 0);
}

// Covers both call sequences in one run, moments without weights and quantiles with them. The mean
// gets a small tolerance, but the percentile is compared exactly because it is one of the data
// values, 9.
Status mean_and_p95(SummaryEnv&) {
  double mean = 0, p95 = 0;
  Status s = statistic("values", summary_stat::mean, false, &mean);
  if (!failed(s)) s = statistic("values", summary_stat::p95, true, &p95);
  if (failed(s)) return s;
  return std::fabs(mean - 57.5 / 13) < 1e-12 && p95 == 9 ? 0 : st::bad_item;
}

const FailureCase<SummaryEnv> kCases[] = {{"STAT.SUMMARY statistics", mean_and_p95}};
YOL_FAILURE_LOOP(StatSummaryLoop, SummaryEnv, kCases);

}  // namespace
