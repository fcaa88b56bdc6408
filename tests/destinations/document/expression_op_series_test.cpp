// The distribution and time-series operators of YOL.EXP_OP on the real graph
// document: one table of terms over small fixtures, each case a level of
// its own; the stored columns equal the numeric routine's own output for the
// same values, and every result column carries "___NOBS___" and
// "___LEVEL___".
#include <cmath>
#include <functional>
#include <map>

#include "subs/include/zbin.h"
#include "subs/include/zbox.h"
#include "subs/include/zeigen2.h"
#include "subs/include/zfit.h"
#include "subs/include/ztsccf.h"
#include "subs/include/ztscd.h"
#include "subs/include/ztsmov.h"
#include "subs/include/ztsscov.h"
#include "host/core/faults.h"
#include "host/core/pools.h"
#include "tests/destinations/document/expression_op_fixture.h"
#include "tests/subs/series/series_rows.h"

namespace {
// Stands for a missing cell in the fixtures and for "not given" in the requests below. It has to
// be declared above kDigits, which uses it while being initialised. Results are tested for it with
// std::isnan, because a NaN compares unequal even to itself.
const double m = expr_missing();

// The fixtures (a name beginning with "t" makes a text column): a column of
// digits with a missing value and its partner, a column of missing values
// and a text; six grouped rows; keys that only a format groups; the monthly
// series.
const std::vector<double> kDigits = {3, 1, 4, m, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4,
                                     6, 2, 6, 4, 3, 3, 8, 3, 2, 7, 9, 5, 0, 2, 8, 8, 4, 1, 9, 7};
// Must be at least as long as kDigits, since digits() indexes both by the same row number; both
// hold 40 values.
const std::vector<double> kPartner = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2, 3, 5, 3,
                                      6, 0, 2, 8, 7, 4, 7, 1, 3, 5, 2, 6, 6, 2, 4, 9, 7, 7, 5, 7};

struct Fixture {
  std::vector<std::string> columns;
  // One inner vector per row, its cells in the order of the column names.
  std::vector<std::vector<Cell>> rows;
};

Fixture digits() {
  Fixture f{{"x", "y", "none", "tname"}, {}};
  // The text column runs through the alphabet and starts again: row 0 gives "a", row 25 "z" and
  // row 26 "a".
  for (size_t i = 0; i < kDigits.size(); ++i)
    f.rows.push_back({kDigits[i], kPartner[i], m, std::string(1, char('a' + i % 26))});
  return f;
}
Fixture groups() {
  // The column hi changes inside group B (5, 5, 10), so only a maximum read at the group's last
  // row turns 10, 20, 30 into 0, 5, 10; reading the first row would give 0, 2.5, 5. The column c
  // varies in group A but is 4 throughout group B, which leaves that group no range to rescale.
  return {{"v", "tg", "hi", "c"},
          {{1.0, std::string("A"), 1.0, 1.0},
           {2.0, std::string("A"), 1.0, 2.0},
           {3.0, std::string("A"), 1.0, 3.0},
           {10.0, std::string("B"), 5.0, 4.0},
           {20.0, std::string("B"), 5.0, 4.0},
           {30.0, std::string("B"), 10.0, 4.0}}};
}
// Group keys that two decimals tell apart and a format without decimals does not.
Fixture near_keys() {
  // Rounded to whole numbers, the keys 1.2, 0.8 and 1.4 all become 1, and 2.2, 1.9 and 2.4 become
  // 2. That makes two groups of three, while the raw keys are six different values.
  return {{"v", "k"}, {{1.0, 1.2}, {2.0, 0.8}, {3.0, 1.4}, {10.0, 2.2}, {20.0, 1.9}, {30.0, 2.4}}};
}
Fixture monthly() {
  Fixture f{{"s"}, {}};
  for (double v : series_rows::series("monthly")) f.rows.push_back({v});
  return f;
}

// The present values only (what the routines read of a column with a gap
// is the column as it stands, so the references take it whole).
std::vector<double> trimmed(std::vector<double> v) {
  while (!v.empty() && std::isnan(v.back())) v.pop_back();
  // Only the tail is cut. A missing value at the front or in the middle stays, so the remaining
  // values keep their row positions.
  return v;
}

// The numeric routines on the same values, as references.
struct Values {
  const std::vector<double>* x;
  const std::vector<double>* y = nullptr;
  // The read cursor, shared by successive calls of pull; the rewind callbacks set it back to 0.
  size_t at = 0;
};
// Fills one batch for a routine's reader callback. On entry count is the room in the buffers, on
// return the number of values delivered. With room for 16, the 40 digits would come as 16, 16 and
// 8, and the fourth call would deliver nothing and return the end code.
int32_t pull(Values* v, double* a, double* b, int32_t* count, int32_t end) {
  int32_t n = 0;
  for (; n < *count && v->at < v->x->size(); ++n, ++v->at) {
    a[n] = (*v->x)[v->at];
    // Either side may lack the second series: the fit reader passes no buffer for it, and the
    // histogram reader passes one but its Values has no y, so that buffer is left unwritten.
    if (b && v->y) b[n] = (*v->y)[v->at];
  }
  *count = n;
  // A short last batch still returns 0; the end code comes only with an empty batch, so the final
  // values are not dropped along with it.
  return n == 0 ? end : 0;
}

// What a histogram made of the values: its x-values, counts and ends.
struct Bins {
  std::vector<double> x, counts;
  double first_lower = 0, last_upper = 0;
};

// Runs the histogram routine directly and copies out what the tests compare. Start, low, high and
// count go in as missing, so only the width, the scale and the kind of x-value are prescribed. The
// values outlive the call because the cursor only points at them.
Bins reference_bin(const std::vector<double>& values, int8_t xvalues, double width, int8_t scale) {
  Values v{&values};
  BinRequest r{};
  // The callback is a plain function pointer, so the lambda cannot capture anything; the cursor
  // reaches it through the request's context.
  r.reader = [](BinRequest* q, double* a, double* w, int32_t* n) {
    return pull(static_cast<Values*>(q->context), a, w, n, bin_end);
  };
  // The comma expression resets the cursor and then yields 0 as the return code, so another pass
  // starts at the first value again.
  r.rewind = [](BinRequest* q) { return (static_cast<Values*>(q->context)->at = 0), 0; };
  r.context = &v;
  r.scale = scale;
  r.xvalues = xvalues;
  r.start = m;
  r.width = width;
  r.low = r.high = m;
  r.count = m;
  EXPECT_EQ(zbin(&r), 0);
  // The counts are copied while the request still holds them, before zbintrm ends it below.
  Bins out{{}, {r.counts, r.counts + r.nbins}, r.first_lower, r.last_upper};
  // The x-values are rebuilt from the start the routine reports: with width 2 they are start,
  // start + 2, start + 4 and so on. Whether they are lower bounds or midpoints depends on the
  // xvalues passed in.
  for (int32_t i = 0; i < r.nbins; ++i) out.x.push_back(r.start + i * r.width);
  zbintrm(&r);
  return out;
}

// The curve of a fit drawn on a histogram, as x then y.
std::pair<std::vector<double>, std::vector<double>> reference_fit(const std::vector<double>& x, int32_t type,
                                                                  const Bins& bins, double width, int32_t scale) {
  // No second series is set, and the reader below passes a null buffer for it.
  Values v{&x};
  FitRequest r{};
  r.reader = [](FitRequest* q, double* a, int32_t* n) {
    return pull(static_cast<Values*>(q->context), a, nullptr, n, fit_end);
  };
  r.rewind = [](FitRequest* q) { return (static_cast<Values*>(q->context)->at = 0), 0; };
  r.context = &v;
  r.type = type;
  // Every parameter is handed in as missing, as are the moments, quantiles and number of points
  // below, so the reference prescribes none of them.
  r.location = r.scale = r.shape_1 = r.shape_2 = m;
  r.minimum = r.maximum = r.mean = r.sd = m;
  for (double& q : r.quantiles) q = m;
  r.points = m;
  // The curve spans the outer ends of the histogram, while the bin width is passed separately.
  // This lets a caller combine the ends of width-2 bins with a width of 3, as the H=3 case does.
  r.lower_bound = bins.first_lower;
  r.upper_bound = bins.last_upper;
  r.bin_width = width;
  r.y_scale = scale;
  r.count = 0;
  EXPECT_EQ(zfit(&r), 0);
  std::pair<std::vector<double>, std::vector<double>> out;
  // The points are stored as alternating x and y, so point i has its x at 2 * i and its y at 2 * i
  // + 1. The number of points went in as missing and is read back here.
  for (int64_t i = 0; i < int64_t(r.points); ++i) {
    out.first.push_back(r.point_array[2 * i]);
    out.second.push_back(r.point_array[2 * i + 1]);
  }
  zfittrm(&r);
  return out;
}

// Returns the whole request so that the caller can pick its result numbers. Its context points at
// the local cursor, which ends with this function, so the returned request must not be run again.
EllipseRequest reference_ellipse(const std::vector<double>& x, const std::vector<double>& y) {
  Values v{&x, &y};
  EllipseRequest r{};
  r.source = [](EllipseRequest* q, double* a, double* b, int32_t* n) {
    return pull(static_cast<Values*>(q->context), a, b, n, ellipse_end);
  };
  r.context = &v;
  // The same level the ELLIPSE term falls back to when it refuses Confidence=1, so the two results
  // can be compared.
  r.level = 0.95;
  EXPECT_EQ(zcnfell(&r), 0);
  return r;
}

// Computes one lag statistic; flag asks the routine for it and array picks the matching result out
// of the state, so the two arguments must name the same statistic.
std::vector<double> reference_acf(const std::vector<double>& x, int32_t lags, int32_t flag,
                                  double* (*array)(AutocorrelationState*)) {
  Pool* pool = wmrpc(1024, 1024, 0, nullptr);
  AutocorrelationOptions o{};
  o.flags[acf_flag::present] = 1;
  o.flags[flag] = 1;
  AutocorrelationState* s = nullptr;
  EXPECT_EQ(ztssci(pool, lags, 1, &o, &s), 0);
  ztsscc(s, x.data(), int64_t(x.size()), 0, lags);
  // Lag 0 is included, so 5 lags give 6 values. The copy has to come before the state and then its
  // pool are released.
  std::vector<double> out(array(s), array(s) + s->lags_computed + 1);
  ztssct(&s);
  xmpoold(pool);
  return out;
}

std::vector<double> reference_ccf(const std::vector<double>& x, const std::vector<double>& y, int32_t lags) {
  Pool* pool = wmrpc(1024, 1024, 0, nullptr);
  CrossCorrelationOptions o{};
  o.flags[ccf_flag::present] = o.flags[ccf_flag::centre] = o.flags[ccf_flag::ccf] = 1;
  CrossCorrelationState* s = nullptr;
  EXPECT_EQ(ztsscci(pool, int64_t(x.size()), lags, &o, &s), 0);
  ztssccc(s, x.data(), y.data(), int64_t(x.size()), 0, lags);
  std::vector<double> out;
  // Negative lags are stored by distance, so they are read backwards to put the result in rising
  // order. Three lags give -3, -2, -1, 0, 1, 2, 3, seven values; lag 0 is taken from the negative
  // side only, and the next loop starts at 1 so as not to repeat it.
  for (int32_t k = s->lags_computed; k >= 0; --k) out.push_back(s->negative.ccf.value[k]);
  for (int32_t k = 1; k <= s->lags_computed; ++k) out.push_back(s->positive.ccf.value[k]);
  ztsscct(&s);
  xmpoold(pool);
  return out;
}

// The two member pointers work as a pair: want switches on the option for a component, and
// component names the state's array that is copied out.
std::vector<double> reference_component(const std::vector<double>& x, int32_t season,
                                        double* DecompositionState::*component, uint8_t DecompositionOptions::*want) {
  Pool* pool = wmrpc(1024, 1024, 0, nullptr);
  DecompositionOptions o{};
  o.present = 1;
  o.model = decomposition_model::by_signs;
  o.*want = 1;
  DecompositionState* s = nullptr;
  EXPECT_EQ(ztscdi(pool, int64_t(x.size()), 1, season, &o, &s), 0);
  EXPECT_EQ(ztscdc(s, x.data(), 0, 0, int64_t(x.size())), 0);
  // Copies the array at its full capacity; missing values at its end are cut off only on return.
  std::vector<double> out(s->*component, s->*component + s->capacity);
  ztscdt(&s);
  xmpoold(pool);
  return trimmed(out);
}

// Box statistics of values grouped by one-character keys.
std::vector<double> reference_box(const std::vector<double>& values, const std::string& keys) {
  // A cursor of its own, since box input needs a key beside each value. The keys string must have
  // at least one character per value, because both are indexed by the same position.
  struct Source {
    const std::vector<double>* values;
    const std::string* keys;
    size_t at;
  } source{&values, &keys, 0};
  BoxRequest r{};
  r.reader = [](BoxRequest* q, double*, char* key_texts, double* v, double*, char*, int64_t* count) {
    auto* src = static_cast<Source*>(q->context);
    int64_t n = 0;
    for (; n < *count && src->at < src->values->size(); ++n, ++src->at) {
      v[n] = (*src->values)[src->at];
      // With a key length of 1 the key of row n sits at offset n of the text buffer; longer keys
      // would need the offset multiplied by their length.
      key_texts[n] = (*src->keys)[src->at];
    }
    *count = n;
    return n == 0 ? box_end : 0;
  };
  r.context = &source;
  r.definition = 5;
  r.key_length = 1;
  EXPECT_EQ(zbox(&r), 0);
  std::vector<double> out(r.values, r.values + r.rows);
  zboxtrm(&r);
  return out;
}

// One case: a level over a fixture with its terms; the columns it must make
// (with their values, missing compared as missing), the columns and
// scalars it must not make, what the log must say.
struct TermSpec {
  std::string name;
  // The operator's opcode. Members of a family are written as an offset from its first code, such
  // as first_fit + 7.
  int32_t code;
  std::vector<std::string> arguments;
};
// The table fills these members by position, so their order matters. The last two have defaults,
// and cases that need neither simply leave them out.
struct Case {
  const char* what;
  Fixture (*fixture)();
  std::vector<TermSpec> terms;
  std::map<std::string, std::vector<double>> columns;
  std::vector<std::string> absent;
  // Checked to an absolute 1e-12, unlike the columns, whose tolerance grows with the value.
  std::map<std::string, double> scalars;
  std::vector<std::string> logged;
  std::map<std::string, std::vector<std::string>> texts = {};  // a text column's first rows
  int64_t (*prepare)(ExpressionOperator&) = nullptr;           // changes the source before the level
};

// The lengths are compared first because the loop indexes both vectors. A mismatch leaves only
// this helper, and the calling test goes on. The tolerance is relative above 1 and absolute below
// it: 1e-12 for an expected 0.5, 5e-10 for an expected 500.
void expect_values(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << what << " row " << i;
    else EXPECT_NEAR(got[i], want[i], 1e-12 * std::max(1.0, std::fabs(want[i]))) << what << " row " << i;
  }
}

// Computes the references first, then builds the table from them. The options given to each
// reference must match the term texts it is compared with; changing a Binwidth, NLags or
// Seasonality in one place means changing it in the other.
std::vector<Case> cases() {
  static const std::vector<double> x = kDigits, y = kPartner;
  const Bins left = reference_bin(x, bin_xvalues::left, 1, bin_scale::percent);
  const Bins mid = reference_bin(x, bin_xvalues::mid, 1, bin_scale::percent);
  // Width 2 and the count scale repeat the options of term B in the fit case. That term is listed
  // last there, yet the fits before it must match a curve drawn on these bins.
  const Bins counted = reference_bin(x, bin_xvalues::mid, 2, bin_scale::count);
  const auto on_bars = reference_fit(x, fit_type::normal, counted, 2, fit_scale::count);
  // Only the width differs from on_bars: the ends still come from the width-2 bins, so the H=3
  // case compares just the heights.
  const auto given_h = reference_fit(x, fit_type::normal, counted, 3, fit_scale::count);
  const auto proportion = reference_fit(x, fit_type::normal, counted, 2, fit_scale::proportion);
  const EllipseRequest e = reference_ellipse(x, y);
  const std::vector<double> s = series_rows::series("monthly");
  const auto acf = reference_acf(x, 5, acf_flag::acf, [](AutocorrelationState* a) { return a->acf.value; });
  const auto pacf = reference_acf(s, 4, acf_flag::pacf, [](AutocorrelationState* a) { return a->pacf.value; });
  // The expected result for two different terms, D and SA, which must both store the adjusted
  // series.
  const auto sa = reference_component(s, 12, &DecompositionState::sa, &DecompositionOptions::want_sa);
  const auto tcc = reference_component(s, 12, &DecompositionState::tcc, &DecompositionOptions::want_tcc);
  return {
      {"BIN of missing values only fails and adds no rows", digits, {{"BA", opcode::bin, {"none"}}}, {},
       {"BA__X", "BA__Y"}, {}, {"BA"}},
      {"LEFTPOINTS gives the lower bounds, MIDPOINTS the midpoints",
       digits,
       {{"BL", opcode::bin, {"x", "Binwidth=1", "XVALUES='LEFTPOINTS'"}}, {"BM", opcode::bin, {"x", "Binwidth=1"}}},
       {{"BL__X", left.x}, {"BL__Y", left.counts}, {"BM__X", mid.x}, {"BM__Y", mid.counts}},
       {}, {}, {}},
      {"a fit draws on the bins of its column, wherever its term stands; H replaces the width; SCALE as text is "
       "no option, as a variable it is",
       digits,
       {{"N", opcode::first_fit + 7, {"x"}},
        {"NH", opcode::first_fit + 7, {"x", "H=3"}},
        {"NT", opcode::first_fit + 7, {"x", "SCALE='PROPORTION'"}},
        {"NV", opcode::first_fit + 7, {"x", "SCALE=&PROPORTION"}},
        {"B", opcode::bin, {"x", "Binwidth=2", "SCALE='COUNT'"}}},
       {{"N__X", on_bars.first},
        {"N__Y", on_bars.second},
        {"NH__Y", given_h.second},
        {"NT__Y", on_bars.second},
        {"NV__Y", proportion.second}},
       {}, {}, {}},
      {"ELLIPSE with Confidence=1 is said and takes 0.95; a missing column is the term's fault",
       digits,
       {{"E", opcode::ellipse, {"x", "y", "Confidence=1"}}, {"EM", opcode::ellipse, {"x", "nosuch"}}},
       {}, {}, {{"E_XO", e.mean_x}, {"E_YO", e.mean_y}, {"E_MJ", e.first_axis}, {"E_MN", e.second_axis},
        {"E_SL", e.slope}},
       {"Confidence must lie between 0 and 1", "EM", "0x80000000"}},
      {"ACF with NLags=5 gives 6 rows, CCF with NLags=3 7; NLags 0 and a text column make nothing",
       digits,
       {{"A", opcode::first_acf, {"x", "NLags=5"}},
        {"C", opcode::first_ccf, {"x", "y", "NLags=3"}},
        {"A0", opcode::first_acf, {"x", "NLags=0"}},
        {"AT", opcode::first_acf, {"tname", "NLags=2"}}},
       {{"A", acf}, {"C", reference_ccf(x, y, 3)}},
       {"A0", "AT"}, {}, {"A0", "AT"}},
      {"SCALE rescales each group onto the ends read at its own last row; a constant group stops it",
       groups,
       {{"S", opcode::scale, {"v", "Group=:tg", "Min=0", "Max=:hi"}},
        {"SC", opcode::scale, {"c", "Group=:tg", "Min=0", "Max=1"}},
        {"SN", opcode::scale, {"v", "Group=:tg"}}},
       {{"S", {0, 0.5, 1, 0, 5, 10}}},
       {"SC", "SN"}, {}, {"SC", "SN"}},
      {"DCOMP and SA give the adjusted series, TCC the trend-cycle; a season of 0 or beyond the series makes nothing",
       monthly,
       {{"D", opcode::first_decomposition, {"s", "Seasonality=12"}},
        {"SA", opcode::first_decomposition + 6, {"s", "Seasonality=12", "Mode=&MULTORADD"}},
        {"T", opcode::first_decomposition + 1, {"s", "Seasonality=12"}},
        {"P", opcode::first_acf + 5, {"s", "NLags=4"}},
        {"D0", opcode::first_decomposition, {"s", "Seasonality=0"}},
        {"DL", opcode::first_decomposition, {"s", "Seasonality=60"}}},
       {{"D", sa}, {"SA", sa}, {"T", tcc}, {"P", pacf}},
       {"D0", "DL"}, {}, {"D0", "DL"}},
      {"BOX gives each group's statistics with their names and keys; a text analysis column makes nothing",
       groups,
       {{"B", opcode::box, {"v", "X=:tg"}}, {"BT", opcode::box, {"tg"}}},
       {{"B__Y", reference_box({1, 2, 3, 10, 20, 30}, "AAABBB")}},
       {"BT__Y"}, {}, {"BT"},
       {{"B_ST", {"LOW", "Q1", "MEDIAN", "Q3", "HIGH", "MEAN", "STD", "N", "LOW"}},
        {"B__X", {"A", "A", "A", "A", "A", "A", "A", "A", "B"}}}},
      {"BOX with a formatted group column groups by the formatted text",
       near_keys,
       {{"B", opcode::box, {"v", "X=:k"}}},
       {{"B__Y", reference_box({1, 2, 3, 10, 20, 30}, "AAABBB")}},
       {}, {}, {}, {},
       [](ExpressionOperator& t) { return t.format_column("k", "F4.", 4); }},
  };
}

TEST_F(ExpressionOperator, DistributionAndSeriesTermsMatchTheirRoutines) {
  int n = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so a message left by an earlier case cannot satisfy this one's log
    // checks.
    log_.clear();
    const Fixture f = c.fixture();
    // The running number gives every case a source name of its own: F1, F2 and so on.
    source("F" + std::to_string(++n), f.columns, f.rows);
    if (c.prepare) {
      // Runs after the source is stored and before the level reads it, so a format set here is
      // already on the column when the terms run.
      ASSERT_EQ(c.prepare(*this), 0) << log_;
    }
    for (const TermSpec& t : c.terms) add_term(t.name, 0, t.code, t.arguments);
    ASSERT_EQ(level(0), 0) << log_;
    const std::vector<std::string> names = table()[0];
    for (const auto& [column, want] : c.columns) {
      expect_values(numbers(column), want, column);
      const std::string nobs = property(column, "___NOBS___");
      EXPECT_TRUE(nobs != "<none>" && std::stod(nobs) >= double(want.size())) << column << " " << nobs;
      EXPECT_EQ(property(column, "___LEVEL___"), "0") << column;
    }
    for (const std::string& column : c.absent)
      EXPECT_EQ(std::count(names.begin(), names.end(), column), 0) << column;
    for (const auto& [name, want] : c.scalars) EXPECT_NEAR(scalar(name), want, 1e-12) << name;
    const Rows rows = table();
    for (const auto& [column, want] : c.texts) {
      // An unknown column gives names.size(), which the assertion below catches before the value
      // is used as an index.
      const size_t at = size_t(std::find(names.begin(), names.end(), column) - names.begin());
      ASSERT_LT(at, names.size()) << column;
      for (size_t r = 0; r < want.size(); ++r) {
        // Row 0 of the table holds the column names, so data row r is found at r + 1. Trailing
        // blanks are removed before the comparison.
        std::string got = rows.at(r + 1).at(at);
        while (!got.empty() && got.back() == ' ') got.pop_back();
        EXPECT_EQ(got, want[r]) << column << " row " << r;
      }
    }
    for (const std::string& text : c.logged) EXPECT_NE(log_.find(text), std::string::npos) << text << "\n" << log_;
    close();
  }
}

// BIN leaves its bins on the analysed column, where the next level finds
// them too.
TEST_F(ExpressionOperator, BinMarksItsColumnForTheNextLevel) {
  const Fixture f = digits();
  source("A", f.columns, f.rows);
  // The bins belong to level 1 and the fit to level 0. Level 1 must run first, and the fit can
  // then learn of the bins only from what was left on column x.
  add_term("B", 1, opcode::bin, {"x", "Binwidth=2", "SCALE='COUNT'"});
  add_term("N", 0, opcode::first_fit + 7, {"x"});
  ASSERT_EQ(level(1), 0) << log_;
  EXPECT_EQ(property("x", "BIN_INCREMENT"), "2");
  EXPECT_EQ(property("x", "BIN_SCALE"), "1");
  ASSERT_EQ(level(0), 0) << log_;
  const Bins counted = reference_bin(kDigits, bin_xvalues::mid, 2, bin_scale::count);
  // The fit term names no width or scale of its own, so matching a curve on width-2 count bins
  // shows that it took both from the column.
  expect_values(numbers("N__Y"), reference_fit(kDigits, fit_type::normal, counted, 2, fit_scale::count).second, "N__Y");
}

// WHERE re-imports its source entry in its place and keeps every row.
TEST_F(ExpressionOperator, WhereKeepsEveryRow) {
  source("A", {"x"}, {{1.0}, {2.0}, {3.0}});
  add_term("W", 0, opcode::where, {});
  add_term("N", 0, opcode::numerate, {"x"});
  ASSERT_EQ(level(0), 0) << log_;
  EXPECT_EQ(table(), (Rows{{"N", "x"}, {"1", "1"}, {"2", "2"}, {"3", "3"}})) << log_;
  // The log must not report a failure for W, which adds no column that could show whether it ran.
  EXPECT_EQ(log_.find("computing W "), std::string::npos) << log_;
  EXPECT_EQ(stored_rows(source_path_, {"x"}), (Rows{{"1"}, {"2"}, {"3"}})) << "the source entry, imported again";
  EXPECT_EQ(tree(), (std::vector<std::string>{"A#2 0", "A#1 0"})) << "the import replaced the source, no entry added";
}
}  // namespace

namespace {
// Every operator of the level under failed allocations spread over the whole
// level: the level answers or goes on without the term, and nothing it made
// is lost or freed twice (AddressSanitizer watches) and no store is left
// open; with none failing, every column is there.
TEST_F(ExpressionOperator, TheOperatorsSurviveFailedAllocations) {
  const Fixture f = digits();
  const std::vector<TermSpec> terms = {{"B", opcode::bin, {"x"}},
                                       {"N", opcode::first_fit + 7, {"x"}},
                                       {"K", opcode::first_fit + 5, {"x"}},
                                       {"E", opcode::ellipse, {"x", "y"}},
                                       {"A", opcode::first_acf, {"x", "NLags=3"}},
                                       {"C", opcode::first_ccf, {"x", "y", "NLags=2"}},
                                       {"D", opcode::first_decomposition + 1, {"y", "Seasonality=4"}},
                                       {"X", opcode::box, {"x"}}};
  // One run of the level with its nth pool allocation failing; tells whether that failure was
  // reached. The result of the level is ignored on purpose, since both an error and a table
  // without some columns are accepted.
  const auto attempt = [&](int64_t n) {
    source("L" + std::to_string(n), f.columns, f.rows);
    for (const TermSpec& t : terms) add_term(t.name, 0, t.code, t.arguments);
    // Armed only after the source and the terms are in place, so that the failure falls within the
    // level.
    faults::fail_nth(faults::Site::pool_allocation, n);
    level(0);
    // Read before the reset below. The reset in turn comes before the clean-up, which must not
    // meet the injected failure itself.
    const bool fired = faults::fired(faults::Site::pool_allocation);
    faults::reset();
    // A level that broke off may leave terms in the list, and they would otherwise run again in
    // the next attempt.
    send(terms_, sel::remove_all);
    close();
    return fired;
  };
  int64_t total = 0;
  source("L0", f.columns, f.rows);
  for (const TermSpec& t : terms) add_term(t.name, 0, t.code, t.arguments);
  // A position of 2 to the power 40 lies far beyond what the level allocates, so nothing fails and
  // the run only yields the number of allocations.
  faults::fail_nth(faults::Site::pool_allocation, int64_t{1} << 40);
  ASSERT_EQ(level(0), 0) << log_;
  total = faults::count(faults::Site::pool_allocation);
  faults::reset();
  for (const char* column : {"B__Y", "N__Y", "K__Y", "A", "C", "D", "X__Y"})
    EXPECT_FALSE(numbers(column).empty()) << column << "\n" << log_;
  close();
  // Later levels store into a fuller document, so the count only guides the spread.
  const int64_t stride = std::max<int64_t>(1, total / 60);
  int64_t fired = 0;
  // The stride spreads the attempts over the level: 3000 allocations give a stride of 50 and 60
  // attempts, at 1, 51, 101 and so on. Below 120 allocations the stride is 1 and each position is
  // tried.
  for (int64_t n = 1; n <= total; n += stride) {
    log_.clear();
    // Taken anew for each attempt, so a handle left open is reported against the attempt that left
    // it.
    const int32_t before = itemstore_open_handles();
    fired += attempt(n) ? 1 : 0;
    EXPECT_EQ(itemstore_open_handles(), before) << "attempt " << n << "\n" << log_;
  }
  // Guards against an empty success: if the failures were seldom reached, the checks above would
  // pass without testing anything. Not every attempt has to fire, because the number of
  // allocations can differ from the counted run.
  EXPECT_GT(fired, 30);
}
}  // namespace
