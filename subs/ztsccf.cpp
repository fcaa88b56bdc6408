// Cross-correlations. Both directions are computed over complete pairs; the
// arrays come from the caller's pool as one group, failing whole.
#include "subs/include/ztsccf.h"

#include <algorithm>
#include <cmath>

#include "host/core/memory_check.h"
#include "host/core/pools.h"
#include "subs/numeric_constants.h"
#include "subs/series_internal.h"

namespace {

double miss() { return numeric_missing(); }
bool missing(double v) { return numeric_unusable(v); }

// Both bounds are inclusive. ztssccc passes the range ccf to log_probability, and when no flag in
// it is set the correlations step is skipped.
bool wanted(const CrossCorrelationState& s, int from, int to) {
  for (int f = from; f <= to; ++f)
    if (s.options.flags[f]) return true;
  return false;
}

void give_back(Pool* pool, void* p) {
  if (p) pool_free(pool, p);
}

// Null members are skipped and the struct is emptied afterwards, so a second call on the same
// direction frees nothing twice.
void free_direction(Pool* pool, CrossDirection* d) {
  give_back(pool, d->lags), give_back(pool, d->counts), give_back(pool, d->covariances);
  CorrelationGroup& g = d->ccf;
  for (double* a : {g.value, g.se, g.indicator, g.normalised, g.probability, g.log_probability}) give_back(pool, a);
  *d = CrossDirection{};
}

// Zero capacities make the next ztssccc call allocate again, since its trimmed length is at least
// 1.
void free_arrays(CrossCorrelationState* s) {
  free_direction(s->pool, &s->positive), free_direction(s->pool, &s->negative);
  give_back(s->pool, s->x), give_back(s->pool, s->y);
  s->x = s->y = nullptr;
  s->capacity = 0, s->lag_capacity = 0;
}

void take_direction(SeriesGroup* g, CrossDirection* d, int64_t size) {
  d->lags = g->take<int32_t>(size), d->counts = g->take<int64_t>(size), d->covariances = g->take<double>(size);
  CorrelationGroup& c = d->ccf;
  c.value = g->take<double>(size), c.se = g->take<double>(size), c.indicator = g->take<double>(size);
  c.normalised = g->take<double>(size), c.probability = g->take<double>(size), c.log_probability = g->take<double>(size);
}

// Each direction needs lags + 1 slots because lag 0 has its own. The copies hold at least that
// many values too: 3 observations with 10 lags give 11. Old arrays are freed first, so earlier
// results are lost even when the new group fails.
int32_t allocate(CrossCorrelationState* s, int64_t nobs, int32_t lags) {
  free_arrays(s);
  const int64_t size = int64_t(lags) + 1, copies = std::max(nobs, size);
  SeriesGroup g(s->pool);
  take_direction(&g, &s->positive, size), take_direction(&g, &s->negative, size);
  s->x = g.take<double>(copies), s->y = g.take<double>(copies);
  if (const int64_t failed = g.close()) {
    s->allocation_failures += failed;
    // The group failed as a whole, so these pointers are dropped without being freed; free_arrays
    // has already set both capacities to zero.
    s->positive = s->negative = CrossDirection{};
    s->x = s->y = nullptr;
    xmemmsg();
    return -1;
  }
  s->capacity = copies, s->lag_capacity = lags;
  return 0;
}

// Fills the full lag capacity, not just the lags requested, so a short run after a long one shows
// no old values. Lags run 0, 1, 2 in the positive direction and 0, -1, -2 in the negative.
void reset(CrossCorrelationState* s) {
  const int64_t size = int64_t(s->lag_capacity) + 1;
  for (CrossDirection* d : {&s->positive, &s->negative}) {
    std::fill_n(d->counts, size, 0);
    std::fill_n(d->covariances, size, miss());
    CorrelationGroup& g = d->ccf;
    for (double* a : {g.value, g.se, g.indicator, g.normalised, g.probability, g.log_probability}) std::fill_n(a, size, miss());
    for (int64_t k = 0; k < size; ++k) d->lags[k] = int32_t(d == &s->positive ? k : -k);
  }
  s->x_mean = s->y_mean = miss();
  s->lags_computed = s->first_failure = s->status = 0;
}

// Works in place and leaves missing values as they are. False means that no value was present, in
// which case no mean is stored.
bool centre(double* v, int64_t n, double* mean) {
  double sum = 0;
  int64_t count = 0;
  for (int64_t i = 0; i < n; ++i)
    if (!missing(v[i])) sum += v[i], ++count;
  if (count == 0) return false;
  *mean = sum / double(count);
  for (int64_t i = 0; i < n; ++i)
    if (!missing(v[i])) v[i] -= *mean;
  return true;
}

bool interior_gap(const double* v, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (missing(v[i])) return true;
  return false;
}

// Sum of lead[t + k] lag[t] over complete pairs; the pair count into *pairs.
double lag_sum(const double* lead, const double* lag, int64_t n, int64_t k, int64_t* pairs, double* largest) {
  double sum = 0;
  *pairs = 0;
  // The bound makes a lag of n or more yield no pairs and a sum of 0. With n = 5 and k = 2, t runs
  // from 0 to 2.
  for (int64_t t = 0; t + k < n; ++t) {
    if (missing(lead[t + k]) || missing(lag[t])) continue;
    const double p = lead[t + k] * lag[t];
    sum += p, ++*pairs;
    *largest = std::max(*largest, std::fabs(p));
  }
  return sum;
}

// Step 3: the covariances of both directions; 0, 2, 3 or -11.
int32_t covariances(CrossCorrelationState* s, int32_t lags) {
  // With gaps, each lag is divided by its own pair count; without them, by the pair count at lag
  // 0. For 10 complete observations lag 3 has 7 products but is still divided by 10.
  const int64_t n = s->length;
  const bool gaps = interior_gap(s->x, n) || interior_gap(s->y, n);
  double largest = 0;
  int64_t pairs0 = 0;
  bool any = false;
  for (CrossDirection* d : {&s->positive, &s->negative}) {
    const double* lead = d == &s->positive ? s->x : s->y;
    const double* lag = d == &s->positive ? s->y : s->x;
    lag_sum(lead, lag, n, 0, &pairs0, &largest);
    for (int32_t k = 0; k <= lags; ++k) {
      int64_t pairs;
      const double sum = lag_sum(lead, lag, n, k, &pairs, &largest);
      d->counts[k] = pairs;
      // The covariance keeps the missing mark from reset, which correlations later turns into a
      // missing value.
      if (pairs == 0) continue;
      any = true;
      d->covariances[k] = sum / double(gaps ? pairs : pairs0);
    }
  }
  if (!any) return -11;
  if (pairs0 < 1) return 2;
  // The lag 0 covariance is judged against the largest product seen in either direction, so the
  // test follows the scale of the data. Writing it as a negated comparison also catches NaN.
  if (!(std::fabs(s->positive.covariances[0]) > numk::tiny * largest)) return 3;
  return 0;
}

double mean_square(const double* v, int64_t n, bool* present) {
  double sum = 0;
  int64_t count = 0;
  for (int64_t i = 0; i < n; ++i)
    if (!missing(v[i])) sum += v[i] * v[i], ++count;
  *present = count > 0;
  return count ? sum / double(count) : 0;
}

// The divisor h is the root of the product of both mean squares, taken over the present values of
// each series rather than over pairs. Absence is tested before h because an empty series also
// makes h zero, and -10 must win over -12.
int32_t correlations(CrossCorrelationState* s, int32_t lags, int32_t covariance_code) {
  if (covariance_code < 0) return -12;
  bool x_present, y_present;
  const double h = std::sqrt(mean_square(s->x, s->length, &x_present) * mean_square(s->y, s->length, &y_present));
  if (!x_present || !y_present) return -10;
  if (h < numk::tiny) return -12;
  // One standard error, from the pair count at lag 0, serves both directions at every lag; 100
  // pairs give 0.1.
  const double se = 1 / std::sqrt(double(s->positive.counts[0]));
  for (CrossDirection* d : {&s->positive, &s->negative})
    for (int32_t k = 0; k <= lags; ++k) {
      d->ccf.value[k] = missing(d->covariances[k]) ? miss() : d->covariances[k] / h;
      d->ccf.se[k] = se;
    }
  return 0;
}

// Records the code and hands it back, so a caller can store and return it in one statement. The
// next reset clears it.
int32_t failure(CrossCorrelationState* s, int32_t code) {
  s->first_failure = code;
  return code;
}

}  // namespace

int32_t ztsscci(Pool* pool, int64_t nobs, int32_t nlags, const CrossCorrelationOptions* options,
                CrossCorrelationState** out) {
  if (!pool || !out) return -99;
  *out = nullptr;
  if (nlags < 0 || nlags > 715827882) return -2;
  SeriesGroup g(pool);
  auto* s = g.take<CrossCorrelationState>(1);
  if (g.close()) {
    xmemmsg();
    return -1;
  }
  *s = CrossCorrelationState{};
  s->pool = pool;
  // The caller's options count only if their present flag is set; otherwise the flags from 0
  // through se are switched on.
  if (options && options->flags[ccf_flag::present]) s->options = *options;
  else
    for (int f = 0; f <= ccf_flag::se; ++f) s->options.flags[f] = 1;
  if (allocate(s, std::max<int64_t>(nobs, 1), nlags) != 0) {
    pool_free(pool, s);
    return -1;
  }
  *out = s;
  return 0;
}

void ztsscct(CrossCorrelationState** state) {
  if (!state || !*state) return;
  CrossCorrelationState* s = *state;
  free_arrays(s);
  pool_free(s->pool, s);
  *state = nullptr;
}

int32_t ztssccc(CrossCorrelationState* s, const double* x, const double* y, int64_t n, int64_t caller_value,
                int32_t nlags) {
  if (!s || !x || !y || n < 1 || nlags < 0) return -99;
  // An end position is dropped only when both series are missing there. If x starts missing,
  // missing, 3 and y starts missing, 2, 4, the run begins at index 1.
  int64_t first = 0, last = n - 1;
  while (first < n && missing(x[first]) && missing(y[first])) ++first;
  while (last >= first && missing(x[last]) && missing(y[last])) --last;
  if (first > last) return failure(s, -10);
  const int64_t length = last - first + 1;
  // Arrays only grow, and the larger of old and new is kept for each dimension. Capacity 100 with
  // 10 lags, asked for 50 values and 20 lags, becomes 100 with 20.
  if (length > s->capacity || nlags > s->lag_capacity)
    if (const int32_t st = allocate(s, std::max(length, s->capacity), std::max(nlags, s->lag_capacity))) return st;
  s->caller_value = caller_value, s->lags_requested = nlags, s->length = length;
  reset(s);
  // Centring rewrites its input, so it works on these copies and the caller's series stay
  // unchanged.
  std::copy_n(x + first, length, s->x), std::copy_n(y + first, length, s->y);
  if (s->options.flags[ccf_flag::centre])
    if (!centre(s->x, length, &s->x_mean) || !centre(s->y, length, &s->y_mean)) return failure(s, -10);
  const int32_t lags = int32_t(std::min<int64_t>(length, nlags));
  const int32_t code = covariances(s, lags);
  if (!wanted(*s, ccf_flag::ccf, ccf_flag::log_probability)) {
    if (code < 0) return failure(s, code);
    s->status = code;
  } else if (const int32_t st = correlations(s, lags, code)) {
    return failure(s, st);
  }
  s->lags_computed = lags;
  // Counting stops at the first lag missing in both directions; one present side is enough to go
  // on. Five complete values with 10 lags requested are tried up to lag 5, which has no pairs, so
  // lags_computed becomes 4 and the call returns 1.
  for (int32_t k = 0; k <= lags; ++k)
    if (missing(s->positive.ccf.value[k]) && missing(s->negative.ccf.value[k])) {
      s->lags_computed = k - 1;
      break;
    }
  for (CrossDirection* d : {&s->positive, &s->negative}) {
    CorrelationGroup& g = d->ccf;
    for (int32_t k = 0; k <= lags; ++k) {
      getrelated(g.value[k], g.se[k], k, &g.indicator[k], &g.normalised[k], &g.probability[k], &g.log_probability[k]);
      if (missing(g.value[k])) continue;
      // With gaps, the covariance and h rest on different sets of values, so the ratio can leave
      // the range -1 to 1. The related figures were already derived from the value before this
      // clamp.
      if (g.value[k] > 1) g.value[k] = 1, s->status = 2;
      if (g.value[k] < -1) g.value[k] = -1, s->status = 2;
    }
  }
  if (s->lags_computed >= nlags) return 0;
  s->status = 1;
  return 1;
}
