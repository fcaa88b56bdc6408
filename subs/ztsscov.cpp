// Autocorrelation statistics. The state's arrays come from the caller's pool
// as one group; a group in which any block failed is given back whole and the
// failure counted and reported, so nothing half-made is ever read.
#include "subs/include/ztsscov.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/core/memory_check.h"
#include "host/core/pools.h"
#include "host/core/vector_math.h"
#include "subs/include/zigamma.h"
#include "subs/include/zprbnrm.h"
#include "subs/numeric_constants.h"
#include "subs/series_internal.h"

namespace {

double miss() { return numeric_missing(); }
bool missing(double v) { return numeric_unusable(v); }

// The sum of x[t] x[t + k], in four lanes so that the additions do not wait on one another.
double lag_product(const double* x, int64_t k, int64_t n) {
  double lane[4] = {0, 0, 0, 0};
  const int64_t m = n - k;
  int64_t t = 0;
  for (; t + 4 <= m; t += 4)
    for (int j = 0; j < 4; ++j) lane[j] += x[t + j] * x[t + j + k];
  // Takes the up to three pairs left over. When k equals n there are no pairs and the sum is 0.
  for (; t < m; ++t) lane[0] += x[t] * x[t + k];
  return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

bool wanted(const AutocorrelationState& s, int flag) { return s.options.flags[flag] != 0; }
bool any_wanted(const AutocorrelationState& s, int from, int to) {
  for (int f = from; f <= to; ++f)
    if (wanted(s, f)) return true;
  return false;
}

void give_back(Pool* pool, void* p) {
  if (p) pool_free(pool, p);
}

// Leaves the series buffer and the state itself alone, so allocate() can call it to start again
// with another size. Clearing the pointers and capacity lets a second call pass without returning
// a block twice.
void free_arrays(AutocorrelationState* s) {
  Pool* p = s->pool;
  give_back(p, s->lags), give_back(p, s->counts), give_back(p, s->covariances);
  for (CorrelationGroup* g : {&s->acf, &s->pacf, &s->iacf}) {
    for (double* a : {g->value, g->se, g->indicator, g->normalised, g->probability, g->log_probability}) give_back(p, a);
    *g = CorrelationGroup{};
  }
  give_back(p, s->white_noise), give_back(p, s->white_noise_probability), give_back(p, s->white_noise_log_probability);
  give_back(p, s->work);
  s->lags = nullptr, s->counts = nullptr;
  s->covariances = s->white_noise = s->white_noise_probability = s->white_noise_log_probability = s->work = nullptr;
  s->capacity = 0;
}

void take_group(SeriesGroup* g, CorrelationGroup* c, int64_t size) {
  c->value = g->take<double>(size), c->se = g->take<double>(size), c->indicator = g->take<double>(size);
  c->normalised = g->take<double>(size), c->probability = g->take<double>(size);
  c->log_probability = g->take<double>(size);
}

// The arrays for `lags` lags, as one group.
int32_t allocate(AutocorrelationState* s, int32_t lags) {
  free_arrays(s);
  const int64_t size = int64_t(lags) + 1;
  SeriesGroup g(s->pool);
  s->lags = g.take<int32_t>(size), s->counts = g.take<int64_t>(size), s->covariances = g.take<double>(size);
  // The first three stretches of this size serve zposdef(); ztsscc() keeps its correlations from
  // the fourth on when there is no acf group, so the two do not overlap.
  s->work = g.take<double>(6 * size);
  if (any_wanted(*s, acf_flag::acf, acf_flag::white_noise_log_probability)) take_group(&g, &s->acf, size);
  // Both groups are taken together because ztsspcr() yields both in one call, and ztsscc() tests
  // only pacf.value before it writes to either.
  if (any_wanted(*s, acf_flag::pacf, acf_flag::iacf + 5)) take_group(&g, &s->pacf, size), take_group(&g, &s->iacf, size);
  if (any_wanted(*s, acf_flag::white_noise, acf_flag::white_noise_log_probability)) {
    s->white_noise = g.take<double>(size), s->white_noise_probability = g.take<double>(size);
    s->white_noise_log_probability = g.take<double>(size);
  }
  if (const int64_t failed = g.close()) {
    s->allocation_failures += failed;
    // The group has already given its blocks back, so pointers left here would be returned a
    // second time by the next free_arrays().
    s->lags = nullptr, s->counts = nullptr;
    s->covariances = s->work = s->white_noise = s->white_noise_probability = s->white_noise_log_probability = nullptr;
    s->acf = s->pacf = s->iacf = CorrelationGroup{};
    xmemmsg();
    return -1;
  }
  s->capacity = lags;
  return 0;
}

int32_t series_room(AutocorrelationState* s, int64_t n) {
  if (s->series_capacity >= n) return 0;
  SeriesGroup g(s->pool);
  // The new buffer is taken before the old one is returned, so a failure leaves the state with the
  // buffer it had. The old contents are not carried over; ztsscc() fills the buffer afresh.
  double* fresh = g.take<double>(n);
  if (const int64_t failed = g.close()) {
    s->allocation_failures += failed;
    xmemmsg();
    return -1;
  }
  give_back(s->pool, s->series);
  s->series = fresh, s->series_capacity = n;
  return 0;
}

void fill(double* a, int64_t n, double v) {
  if (a) std::fill_n(a, n, v);
}

// Clears the full capacity and not just the lags asked for, so a short run after a long one shows
// no values left from before.
void reset(AutocorrelationState* s) {
  const int64_t size = int64_t(s->capacity) + 1;
  std::fill_n(s->counts, size, 0);
  for (int64_t k = 0; k < size; ++k) s->lags[k] = int32_t(k);
  fill(s->covariances, size, miss());
  for (CorrelationGroup* g : {&s->acf, &s->pacf, &s->iacf})
    for (double* a : {g->value, g->se, g->indicator, g->normalised, g->probability, g->log_probability}) fill(a, size, miss());
  fill(s->white_noise, size, miss()), fill(s->white_noise_probability, size, miss());
  fill(s->white_noise_log_probability, size, miss());
  s->lags_computed = 0, s->status = 0;
}

// Durbin-Levinson on r (r[0] = 1): reflection coefficients into pacf[1..L],
// the order-V coefficients into phi (when V > 0). False when one reaches 1.
bool levinson(const double* r, int32_t nlags, double* pacf, double* phi, double* previous, int32_t order) {
  for (int32_t m = 1; m <= nlags; ++m) {
    // den is the prediction error left by order m - 1, as a share of the variance. For r = 1, 0.5,
    // 0.25 the first coefficient is 0.5 and the second (0.25 - 0.5 * 0.5) / 0.75 = 0, as for a
    // first-order autoregression.
    double num = r[m], den = 1;
    for (int32_t j = 1; j < m; ++j) num -= previous[j] * r[m - j], den -= previous[j] * r[j];
    // Written as a negation so that NaN fails too, as does the test on k below.
    if (!(den > 0)) return false;
    const double k = num / den;
    if (!(std::fabs(k) < 1)) return false;
    phi[m] = k;
    for (int32_t j = 1; j < m; ++j) phi[j] = previous[j] - k * previous[m - j];
    // The update above reads the old coefficients from both ends, so it needs them unchanged until
    // the whole order is done.
    std::copy_n(phi + 1, m, previous + 1);
    if (pacf) pacf[m] = k;
    if (m == order && order > 0) std::copy_n(phi, m + 1, phi + nlags + 1);  // keep the order-V fit
  }
  return true;
}

bool definite_at(const double* r, int32_t nlags, double rho, double* work) {
  double* scaled = work;
  double* previous = work + 2 * (nlags + 1);
  double f = 1;
  for (int32_t k = 0; k <= nlags; ++k, f *= rho) scaled[k] = r[k] * f;
  std::fill_n(previous, nlags + 1, 0.0);
  std::vector<double> keep(size_t(2 * (nlags + 1)));
  return levinson(scaled, nlags, nullptr, keep.data(), previous, 0);
}

}  // namespace

void getrelated(double v, double se, int32_t lag, double* indicator, double* normalised, double* probability,
                double* log_probability) {
  (void)lag;
  double ind = miss(), z = miss(), p = miss(), lp = miss();
  if (!missing(v) && !missing(se)) {
    // The sign is set only when v lies more than two standard errors from zero: with se = 0.2, 0.5
    // gives 1 and 0.3 gives 0.
    ind = v - 2 * se > 0 ? 1 : v + 2 * se < 0 ? -1 : 0;
    z = series_quotient(v, se);
    if (!missing(z)) {
      // Two-sided under the normal law: z = 1.96 gives about 0.05, and 1.3 on the -log10 scale.
      // When p comes out as 0 its logarithm would be infinite and is left missing.
      p = 2 * (1 - zprbnrm(std::fabs(z)));
      lp = p > 0 ? -std::log10(p) : miss();
    }
  }
  if (indicator) *indicator = ind;
  if (normalised) *normalised = z;
  if (probability) *probability = p;
  if (log_probability) *log_probability = lp;
}

double zposdef(const double* r, int32_t nlags, double* work) {
  if (nlags < 1) return 1;
  // Looks for a damping factor that makes r positive definite, starting with none at all. After a
  // failure at 1 it halves the bracket between good and bad until it is at most 0.05 wide: if only
  // 1 fails, the trials are 0.5, 0.75, 0.875, 0.9375 and 0.96875, which is returned.
  double rho = 1, good = 0, bad = -1;
  for (int i = 0; i < 200; ++i) {
    if (definite_at(r, nlags, rho, work)) {
      if (bad < 0 || bad - rho <= 0.05) return rho;
      good = rho, rho = 0.5 * (rho + bad);
    } else {
      bad = rho, rho = 0.5 * (rho + good);
    }
  }
  return good;
}

int32_t ztsspcr(double* acf, int64_t npresent, int32_t nlags, double* pacf, double* iacf, double* work) {
  const int64_t size = int64_t(nlags) + 1;
  std::vector<double> r(static_cast<size_t>(size));
  for (int64_t k = 0; k < size; ++k) {
    // This changes the caller's array, which is why ztsscc() passes a copy of its correlations.
    if (missing(acf[k])) acf[k] = 0;
    r[size_t(k)] = acf[k];
  }
  // Goes from the highest lag down so that r[0] is divided last; dividing it first would make it 1
  // and leave the other lags unscaled.
  if (r[0] != 0)
    for (int64_t k = size - 1; k >= 0; --k) r[size_t(k)] /= r[0];
  r[0] = 1;
  double rho = zposdef(r.data(), nlags, work);
  // Lag k shrinks by rho^k, so distant lags are damped most: rho = 0.5 turns 1, 0.9, 0.9 into 1,
  // 0.45, 0.225. The damped values must then pass without more damping.
  if (rho < 1) {
    double f = 1;
    for (int64_t k = 0; k < size; ++k, f *= rho) r[size_t(k)] *= f;
    if (zposdef(r.data(), nlags, work) < 1) return 1;
  }
  // Coefficients of the current order, of the order before, and of order V.
  std::vector<double> phi(size_t(2 * size), 0.0), previous(size_t(size), 0.0);
  const int32_t order = int32_t(std::min<int64_t>(nlags, npresent / 2));
  if (!levinson(r.data(), nlags, pacf, phi.data(), previous.data(), order)) return 1;
  if (iacf && order > 0) {
    std::vector<double> psi(size_t(order) + 1);
    // The inverse autocorrelations are those of the fitted coefficients taken as a moving average,
    // with -1 in front. For order 1 and phi = 0.5, (-1, 0.5) has norm 1.25 and gives -0.5 / 1.25 =
    // -0.4.
    psi[0] = -1;
    for (int32_t j = 1; j <= order; ++j) psi[size_t(j)] = phi[size_t(size + j)];
    const double norm = zinner(psi.data(), psi.data(), order + 1);
    for (int32_t j = 1; j <= order; ++j) iacf[j] = zinner(psi.data(), psi.data() + j, order + 1 - j) / norm;
    for (int32_t j = order + 1; j <= nlags; ++j) iacf[j] = miss();
  }
  return 0;
}

void ztsslbw(const double* acf, const int64_t* counts, int32_t nlags, int64_t n, int32_t gaps, int32_t nparms,
             double* statistic, double* probability) {
  std::fill_n(statistic, nlags + 1, miss());
  if (probability) std::fill_n(probability, nlags + 1, miss());
  if (!(n > 1 && counts[0] > 1)) return;
  const double dn = double(n);
  double q = 0;
  for (int32_t k = 1; k <= nlags; ++k) {
    double term = miss();
    if (!missing(acf[k])) {
      // With gaps each squared correlation is weighted by its own pair count; otherwise this is
      // the Ljung-Box term. For n = 100, k = 1 and r = 0.2 it is 0.04 * 100 * 102 / 99, about
      // 4.12. The test k < n keeps the divisor above zero.
      if (gaps) term = acf[k] * acf[k] * double(counts[k]);
      else if (k < n) term = acf[k] * acf[k] * dn * (dn + 2) / (dn - k);
    }
    if (missing(term)) break;  // missing from the first missing term on
    q += term;
    statistic[k] = q;
    // Fitted parameters use up degrees of freedom, so with nparms = 2 the first probability
    // appears at lag 3, with one degree.
    if (!probability || nparms >= k) continue;
    probability[k] = (std::fabs(q) >= numk::big || q > 100.0 * k) ? 0 : zpgx2(q, std::max(1, k - nparms));
  }
}

int32_t ztssci(Pool* pool, int32_t nlags, uint8_t centre, const AutocorrelationOptions* options,
               AutocorrelationState** out) {
  if (!pool || !out) return -99;
  *out = nullptr;
  if (nlags < 0 || nlags > 715827882) return -2;
  SeriesGroup g(pool);
  auto* s = g.take<AutocorrelationState>(1);
  if (g.close()) {
    xmemmsg();
    return -1;
  }
  *s = AutocorrelationState{};
  s->pool = pool, s->centre = centre;
  if (options && options->flags[acf_flag::present]) {
    s->options = *options;
  } else {
    for (int f : {0, 1, 2, 3, 4, 5, 10, 11, 16, 17, 22, 23}) s->options.flags[f] = 1;
  }
  if (allocate(s, nlags) != 0) {
    // allocate() has already cleared its own arrays, so only the state is left to return, and *out
    // stays null.
    pool_free(pool, s);
    return -1;
  }
  *out = s;
  return 0;
}

void ztssct(AutocorrelationState** state) {
  if (!state || !*state) return;
  AutocorrelationState* s = *state;
  // The state goes back last, since the pool pointer and the other blocks are reached through it.
  free_arrays(s);
  give_back(s->pool, s->series);
  pool_free(s->pool, s);
  *state = nullptr;
}

int32_t ztsscc(AutocorrelationState* s, const double* series, int64_t n, int32_t nparms, int32_t nlags) {
  if (!s || !series || n < 1 || nlags < 0) return -99;
  if (nlags > s->capacity)
    if (const int32_t st = allocate(s, nlags)) return st;
  s->nparms = nparms, s->lags_requested = nlags;
  // Done before the series is looked at, so an early return of -10 leaves missing results and not
  // those of the last call.
  reset(s);
  int64_t first = 0, last = n - 1;
  while (first < n && missing(series[first])) ++first;
  while (last >= first && missing(series[last])) --last;
  if (first > last) return -10;
  const int64_t big_n = last - first + 1;
  if (const int32_t st = series_room(s, big_n)) return st;
  double* x = s->series;
  std::copy_n(series + first, big_n, x);
  s->mean = 0;
  int64_t present = 0;
  if (s->centre) {
    double sum = 0;
    for (int64_t i = 0; i < big_n; ++i)
      if (!missing(x[i])) sum += x[i], ++present;
    if (present == 0) return -10;
    s->mean = sum / double(present);
    for (int64_t i = 0; i < big_n; ++i)
      if (!missing(x[i])) x[i] -= s->mean;
  }
  const int32_t lags = int32_t(std::min<int64_t>(big_n, nlags));
  bool gaps = false;
  for (int64_t i = 0; i < big_n && !gaps; ++i) gaps = missing(x[i]);
  for (int32_t k = 0; k <= lags; ++k) {
    double sum = 0;
    int64_t pairs = 0, broken = 0;
    if (!gaps) {
      sum = lag_product(x, k, big_n), pairs = big_n - k;  // every pair complete: one inner product
    } else {
      for (int64_t t = 0; t + k < big_n; ++t) {
        if (missing(x[t]) || missing(x[t + k])) ++broken;
        else sum += x[t] * x[t + k], ++pairs;
      }
    }
    s->counts[k] = pairs;
    // Without broken pairs the divisor is the full length, which damps the higher lags and keeps
    // the sequence nonnegative definite. With broken pairs it is the number of pairs used: at
    // length 10 and lag 2, eight good pairs divide by 10, but six good and two broken divide by 6.
    s->covariances[k] = pairs == 0 ? miss() : sum / double(broken == 0 ? big_n : pairs);
  }
  if (missing(s->covariances[0])) return -10;
  // Lag 0 pairs each value with itself, so its count is the number of present values, also when no
  // centring took place.
  const int64_t npresent = s->counts[0];
  const double root_n = std::sqrt(double(big_n));
  // ACF with Bartlett's standard errors.
  double* acf = s->acf.value ? s->acf.value : s->work + 3 * (int64_t(s->capacity) + 1);
  acf[0] = 1;
  for (int32_t k = 1; k <= lags; ++k) acf[k] = series_quotient(s->covariances[k], s->covariances[0]);
  if (s->acf.se) {
    double squares = 0;
    s->acf.se[0] = 0;
    for (int32_t k = 1; k <= lags; ++k) {
      // The error at lag k uses the correlations below k only. With r[1] = 0.5 and 100 values, lag
      // 1 has 0.1 and lag 2 has sqrt(1.5) / 10, about 0.122.
      if (k >= 2 && !missing(acf[k - 1])) squares += acf[k - 1] * acf[k - 1];
      const double v = 1 + 2 * squares;
      s->acf.se[k] = v > numk::tiny ? std::sqrt(v) / root_n : 0;
    }
  }
  s->lags_computed = lags;
  const double* watched = s->acf.value ? acf : s->covariances;
  for (int32_t k = 0; k < lags; ++k)
    if (missing(watched[k])) {
      s->lags_computed = k - 1;
      break;
    }
  if (s->pacf.value) {
    std::vector<double> r(acf, acf + lags + 1), pacf(size_t(lags) + 1, miss()), iacf(size_t(lags) + 1, miss());
    if (ztsspcr(r.data(), npresent, lags, pacf.data(), iacf.data(), s->work) == 0) {
      // ztsspcr() can fail with some coefficients already written, so it fills local vectors, and
      // only a full success reaches the state. After a failure both groups stay missing from
      // reset().
      std::copy(pacf.begin(), pacf.end(), s->pacf.value);
      std::copy(iacf.begin(), iacf.end(), s->iacf.value);
      s->pacf.value[0] = s->iacf.value[0] = 1;
      for (CorrelationGroup* g : {&s->pacf, &s->iacf}) {
        for (int32_t k = 0; k <= lags; ++k)
          g->se[k] = k == 0 ? 0 : missing(g->value[k]) ? miss() : 1 / std::sqrt(double(npresent));
      }
    }
  }
  if (s->white_noise)
    ztsslbw(acf, s->counts, lags, big_n, npresent < big_n ? 1 : 0, nparms, s->white_noise, s->white_noise_probability);
  for (int32_t k = 0; k <= lags; ++k) {
    for (CorrelationGroup* g : {&s->acf, &s->pacf, &s->iacf})
      if (g->value) getrelated(g->value[k], g->se[k], k, &g->indicator[k], &g->normalised[k], &g->probability[k], &g->log_probability[k]);
    if (s->white_noise_probability) {
      const double p = s->white_noise_probability[k];
      s->white_noise_log_probability[k] = !missing(p) && p > 0 ? -std::log10(p) : miss();
    }
  }
  // With gaps the lags have different divisors, so a correlation can pass 1. Clipping comes last:
  // the errors, partials and white noise test have used the unclipped values. The return value
  // does not tell of it, only status 2, which the short-lag status below replaces.
  if (s->acf.value)
    for (int32_t k = 0; k <= lags; ++k) {
      if (missing(acf[k])) continue;
      if (acf[k] > 1) acf[k] = 1, s->status = 2;
      if (acf[k] < -1) acf[k] = -1, s->status = 2;
    }
  if (s->lags_computed >= nlags) return 0;
  s->status = 1;
  return 1;
}
