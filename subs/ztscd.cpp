// Seasonal decomposition. Every run computes the whole decomposition of its
// model into arrays of the series' length; the caller reads the components it
// asked for.
#include "subs/include/ztscd.h"

#include <algorithm>
#include <cmath>

#include "host/core/memory_check.h"
#include "host/core/pools.h"
#include "subs/include/ztsmov.h"
#include "subs/include/ztstran.h"
#include "subs/numeric_constants.h"
#include "subs/series_internal.h"

namespace {

double miss() { return numeric_missing(); }
bool missing(double v) { return numeric_unusable(v); }

// A quotient that is missing or at least BIG counts as missing.
double ratio(double a, double b) {
  const double q = divide(a, b);
  return missing(q) || std::fabs(q) >= numk::big ? miss() : q;
}

// Later entries overwrite earlier ones, so asking for tcc and sc gives 13. Elsewhere the stage is
// only compared with 99, which means no seasonal step. Without a model any component request moves
// it off 99, and validate then rejects the options with -5.
int32_t stage_of(const DecompositionOptions& o, uint8_t model) {
  int32_t stage = model == decomposition_model::none ? 99 : 16;
  const std::pair<uint8_t, int32_t> order[] = {{o.want_tcc, 11}, {o.want_sic, 12}, {o.want_sc, 13},
                                               {o.want_deviation, 13}, {o.want_tcs, 14}, {o.want_ic, 15},
                                               {o.want_sa, 16}, {o.want_pcsa, 16}};
  for (const auto& [want, s] : order)
    if (want) stage = s;
  const bool later = o.want_deviation || o.want_ic || o.want_sa || o.want_pcsa;
  // These combinations, and model best, do not fit one step of the order above and share stage 10;
  // tcs together with ic is one example.
  if ((o.want_tcs && later) || (o.want_deviation && (o.want_ic || o.want_sa || o.want_pcsa)) ||
      (o.want_sic && (o.want_tcs || o.want_ic || o.want_sa || o.want_pcsa)) || model == decomposition_model::best)
    stage = 10;
  return stage;
}

int32_t smoothing_of(const DecompositionOptions& o) {
  if (o.want_tc && o.want_cc) return 20;
  return o.want_tc ? 21 : o.want_cc ? 22 : 99;
}

// Goes through the addresses of the members so that each pointer is nulled as it is freed. The
// state itself stays, and zero capacity makes the next ztscdc call allocate.
void release(DecompositionState* s) {
  for (double** a : {&s->tcc, &s->sic, &s->sc, &s->deviation, &s->tcs, &s->ic, &s->sa, &s->pcsa, &s->tc, &s->cc,
                     &s->work, &s->log_series}) {
    if (*a) pool_free(s->pool, *a);
    *a = nullptr;
  }
  s->capacity = 0;
}

// The arrays for n observations, as one group.
int32_t allocate(DecompositionState* s, int64_t n) {
  if (n < 1) return -99;
  release(s);
  SeriesGroup g(s->pool);
  // These seven are taken together whichever of them was requested, because the step and derive
  // use them as intermediates for one another. Deviation, tc and cc exist only on request, and a
  // null pointer marks them as not wanted.
  if (s->stage != 99)
    for (double** a : {&s->tcc, &s->sic, &s->sc, &s->tcs, &s->ic, &s->sa, &s->pcsa}) *a = g.take<double>(n);
  if (s->options.want_deviation) s->deviation = g.take<double>(n);
  if (s->smoothing != 99) {
    if (s->options.want_tc) s->tc = g.take<double>(n);
    if (s->options.want_cc) s->cc = g.take<double>(n);
    s->work = g.take<double>(3 * n);
  }
  // Model best needs the logarithm buffer as well, since the log-additive model may be among its
  // candidates.
  if (s->model == decomposition_model::log_additive || s->model == decomposition_model::best)
    s->log_series = g.take<double>(n);
  // A failed group leaves nothing to free here, so the pointers are only nulled. Capacity is
  // already 0 from release.
  if (const int64_t failed = g.close()) {
    s->allocation_failures += failed;
    for (double** a : {&s->tcc, &s->sic, &s->sc, &s->deviation, &s->tcs, &s->ic, &s->sa, &s->pcsa, &s->tc, &s->cc,
                       &s->work, &s->log_series})
      *a = nullptr;
    return -1;
  }
  s->capacity = n;
  return 0;
}

void clear_components(DecompositionState* s) {
  for (double* a : {s->tcc, s->sic, s->sc, s->tcs, s->ic, s->sa, s->pcsa})
    if (a) std::fill_n(a, s->capacity, miss());
}

// Clears the whole capacity rather than the current length, so the tail after a shorter run reads
// as missing. It also nulls the series pointer, so ztscdc must set that afterwards.
void reset(DecompositionState* s) {
  const int64_t n = s->capacity;
  for (double* a : {s->tcc, s->sic, s->sc, s->deviation, s->tcs, s->ic, s->sa, s->pcsa, s->tc, s->cc, s->log_series})
    if (a) std::fill_n(a, n, miss());
  if (s->work) std::fill_n(s->work, 3 * n, miss());
  s->series = nullptr, s->caller_values[0] = s->caller_values[1] = 0;
  s->effective_model = 0, s->model_class = 0, s->first_failure = 0, s->warning = 0;
}

int32_t rebuild_candidates(DecompositionOptions* o) {
  if (o->candidate_count <= 0) {
    for (uint8_t i = 0; i < 4; ++i) o->candidates[i] = uint8_t(i + 1);
    o->candidate_count = 4;
    return 0;
  }
  const int32_t given = std::min(o->candidate_count, 4);
  uint8_t kept[4];
  int32_t count = 0;
  // Scanning 1 to 4 sorts the list and drops duplicates and unknown numbers; any drop makes the
  // count fall short and gives -8. Thus 3, 1 becomes 1, 3, while 2, 2 is refused. A count above 4
  // is refused too, as at most 4 can be kept.
  for (uint8_t m = 1; m <= 4; ++m)
    if (std::find(o->candidates, o->candidates + given, m) != o->candidates + given) kept[count++] = m;
  if (count < o->candidate_count) return -8;
  std::copy_n(kept, count, o->candidates);
  o->candidate_count = count;
  // A single candidate needs no comparison and becomes the model itself. validate copies o.model
  // into the state after this call, so the run takes the direct path.
  if (count == 1) o->model = kept[0], o->candidate_count = 0;
  return 0;
}

// Replaces zero options by defaults inside the state's own copy, then checks them. The order
// matters: the candidate list may change the model, and the stage depends on the final model.
int32_t validate(DecompositionState* s, int32_t season) {
  DecompositionOptions& o = s->options;
  if (o.variant == 0) o.variant = 1;
  if (o.variant != 1 && o.variant != 2) return -3;
  if (o.model == 0) o.model = decomposition_model::by_signs;
  const uint8_t models[] = {1, 2, 3, 4, 10, 20, 99};
  if (std::find(std::begin(models), std::end(models), o.model) == std::end(models)) return -4;
  if (o.model != decomposition_model::none && season < 2) return -2;
  if (o.model == decomposition_model::best)
    if (const int32_t st = rebuild_candidates(&o)) return st;
  if (o.criterion == 0) o.criterion = 1;
  const uint8_t criteria[] = {1, 2, 10, 11, 12, 13, 99};
  if (std::find(std::begin(criteria), std::end(criteria), o.criterion) == std::end(criteria)) return -9;
  s->variant = o.variant, s->model = o.model;
  s->stage = stage_of(o, o.model);
  if (o.model == decomposition_model::none && s->stage != 99) return -5;
  s->smoothing = smoothing_of(o);
  if (s->smoothing == 99) {
    s->lambda = miss();
  } else {
    // A missing lambda becomes 1600. The range check applies only when tc or cc is wanted;
    // otherwise a given lambda is ignored and stored as missing.
    s->lambda = missing(o.lambda) ? 1600 : o.lambda;
    if (s->lambda < 0 || s->lambda > 1000000) return -7;
  }
  return 0;
}

// Class 0 takes the trend away by subtraction, classes 1 and 2 by division. The detrended values
// are averaged for each position in the season, and those means, once normalised, are repeated
// along the series as sc.
int32_t seasonal_step(const double* x, int64_t n, int32_t season, uint8_t strict, int32_t model_class, double* tcc,
                      double* sic, double* sc) {
  const int32_t r = ztscdtc(x, n, season, model_class, strict, tcc);
  const double neutral = model_class == 0 ? 0.0 : 1.0;
  if (r < 0) {
    std::fill_n(sic, n, miss()), std::fill_n(sc, n, miss());
    return r;
  }
  // The trend is then a plain copy of the series, so the seasonal arrays get the value that
  // changes nothing: 0 when adding, 1 when multiplying.
  if (r == 1) {
    std::fill_n(sic, n, neutral), std::fill_n(sc, n, neutral);
    return 1;
  }
  for (int64_t i = 0; i < n; ++i) {
    if (missing(x[i]) || missing(tcc[i])) sic[i] = miss();
    else sic[i] = model_class == 0 ? x[i] - tcc[i] : ratio(x[i], tcc[i]);
  }
  std::vector<double> means(size_t(season), miss());
  double total = 0;
  int32_t present = 0;
  for (int32_t j = 0; j < season; ++j) {
    double sum = 0;
    int64_t count = 0;
    for (int64_t i = j; i < n; i += season)
      if (!missing(sic[i])) sum += sic[i], ++count;
    if (count) means[size_t(j)] = sum / double(count), total += means[size_t(j)], ++present;
  }
  if (present == 0) {
    std::fill_n(sc, n, miss());
    return -12;
  }
  // Normalising makes the present means average 0 in class 0 and 1 otherwise. Means 3, 1, 2 have
  // centre 2 and become 1, -1, 0 or 1.5, 0.5, 1. A centre near zero leaves the divided classes as
  // they are.
  const double centre = total / present;
  for (double& m : means) {
    if (missing(m)) continue;
    if (model_class == 0) m -= centre;
    else if (std::fabs(centre) > numk::tiny) m = ratio(m, centre);
  }
  // Every index gets its position's mean, so sc also covers the ends, where the moving average
  // leaves no trend.
  for (int64_t i = 0; i < n; ++i) sc[i] = means[size_t(i % season)];
  return 0;
}

// TCS (when asked), IC and SA of a model class from the step's arrays.
void derive_into(int32_t c, const double* x, int64_t n, const double* tcc, const double* sic, const double* sc,
                 double* tcs, double* ic, double* sa) {
  for (int64_t i = 0; i < n; ++i) {
    const double t = tcc[i], si = sic[i], f = sc[i];
    // Only ic and sa are written here; tcs keeps the missing mark it got before the step.
    if (missing(f)) {
      ic[i] = sa[i] = miss();
      continue;
    }
    if (tcs) tcs[i] = missing(t) ? miss() : c == 0 ? t + f : t * f;
    // Class 2 divides out the trend but takes the seasonal factor off by difference. With si 1.25
    // and f 1.1 the irregular is 1.15, and a trend of 100 gives an adjusted value of 115.
    ic[i] = missing(si) ? miss() : c == 0 ? si - f : c == 1 ? ratio(si, f) : si - f + 1;
    if (!missing(t) && !missing(ic[i])) sa[i] = c == 0 ? t + ic[i] : t * ic[i];
    else sa[i] = missing(x[i]) ? miss() : c == 0 ? x[i] - f : ratio(x[i], f);
  }
}

void derive(const DecompositionState& s, const double* x, int64_t n) {
  derive_into(s.model_class, x, n, s.tcc, s.sic, s.sc, s.tcs, s.ic, s.sa);
}

// Model 3 counts as class 1 here, although its step runs as class 0 on the logarithms;
// run_candidate and ztscdc both make that switch themselves.
int32_t class_of_model(int32_t m) { return m == 2 || m == 3 ? 1 : m == 4 ? 2 : 0; }

// One candidate's decomposition of y: its irregular into `irregular` (on the
// log scale for the log-additive model) and its adjusted series into
// `adjusted` (transformed back). The step's result.
int32_t run_candidate(DecompositionState* s, int32_t m, const double* y, int64_t n, double* irregular,
                      double* adjusted) {
  const double* x = y;
  if (m == decomposition_model::log_additive) {
    if (ztstfv(y, n, ts_transform::log, 0, s->log_series) < 0) return -20;
    x = s->log_series;
  }
  const int32_t c = m == decomposition_model::log_additive ? 0 : class_of_model(m);
  const int32_t r = seasonal_step(x, n, s->season, s->strict, c, s->tcc, s->sic, s->sc);
  if (r < 0) return r;
  derive_into(c, x, n, s->tcc, s->sic, s->sc, nullptr, irregular, adjusted);
  if (m == decomposition_model::log_additive && ztstiv(adjusted, n, ts_transform::log, 0, adjusted) < 0) return -20;
  return 0;
}

// The winner among the candidates' values: 0 with the effective model and class set, or -30.
int32_t choose(DecompositionState* s, int32_t* model) {
  // The smallest signed value wins, so -0.3 beats 0.1. Missing scores are passed over, and on a
  // tie the earlier candidate stays.
  int32_t best = -1;
  for (int32_t p = 0; p < s->options.candidate_count; ++p)
    if (!missing(s->criteria[p]) && (best < 0 || s->criteria[p] < s->criteria[best])) best = p;
  if (best < 0) return -30;
  *model = s->options.candidates[best];
  s->model_class = class_of_model(*model);
  return 0;
}

template <typename Score>
int32_t select_by(DecompositionState* s, int32_t* model, Score score) {
  if (!s) return -99;
  // A candidate that fails keeps its missing score and drops out of the choice without ending the
  // loop. Only the first failure code is recorded.
  std::fill_n(s->criteria, 4, miss());
  for (int32_t p = 0; p < s->options.candidate_count; ++p) {
    const int32_t r = score(int32_t(s->options.candidates[p]), &s->criteria[p]);
    if (r < 0 && s->first_failure == 0) s->first_failure = r;
  }
  return choose(s, model);
}

void deviations(DecompositionState* s, int64_t n) {
  const int32_t season = s->season;
  // With no more than one value per position, no spread can be computed. A warning set earlier in
  // the run is kept.
  if (season >= n) {
    std::fill_n(s->deviation, n, miss());
    if (!s->warning) s->warning = 3;
    return;
  }
  bool any = false;
  for (int32_t j = 0; j < season; ++j) {
    double sum = 0, squares = 0;
    int64_t count = 0;
    for (int64_t i = j; i < n; i += season)
      if (!missing(s->sic[i]) && !missing(s->sc[i])) {
        const double d = s->sic[i] - s->sc[i];
        sum += d, squares += d * d, ++count;
      }
    double sd = miss();
    if (count >= 2) {
      // Sample variance from running sums: differences 1 and 3 give (10 - 16 / 2) / 1 = 2, so sd
      // is about 1.414. Rounding can push the result slightly below zero, which is taken as 0.
      const double v = (squares - sum * sum / double(count)) / double(count - 1);
      sd = v > 0 ? std::sqrt(v) : 0;
      any = true;
    }
    for (int64_t i = j; i < n; i += season) s->deviation[i] = sd;
  }
  if (!any && !s->warning) s->warning = 3;
}

// Model 10: additive at the first negative value, else pseudo-additive after a zero, else multiplicative.
int32_t class_by_signs(const double* x, int64_t n, int32_t* model) {
  *model = decomposition_model::multiplicative;
  for (int64_t i = 0; i < n; ++i) {
    if (missing(x[i])) continue;
    // A negative value settles the matter at once, while a zero must let the scan go on. So 5, 0,
    // 2 is pseudo-additive but 5, 0, -2 is additive. The comma expression stores the model and
    // returns class 0.
    if (x[i] < 0) return *model = decomposition_model::additive, 0;
    if (x[i] < numk::tiny) *model = decomposition_model::pseudo_additive;
  }
  return *model == decomposition_model::multiplicative ? 1 : 2;
}

}  // namespace

double getcorr(double* x, int64_t n, int32_t difference, int32_t lag) {
  if (n < lag) return miss();
  if (difference) {
    // Differences x in place, so the caller's array is changed. Running backwards keeps x[i - 1]
    // undifferenced until it has been used.
    for (int64_t i = n - 1; i >= 1; --i) x[i] = missing(x[i]) || missing(x[i - 1]) ? miss() : x[i] - x[i - 1];
    x[0] = miss();
  }
  double sum = 0, squares = 0;
  int64_t c = 0;
  for (int64_t i = 0; i < n; ++i)
    if (!missing(x[i])) sum += x[i], squares += x[i] * x[i], ++c;
  if (c == 0) return miss();
  const double m = sum / double(c);
  double cross = 0;
  int64_t broken = 0;
  for (int64_t i = 0; i + lag < n; ++i) {
    if (missing(x[i]) || missing(x[i + lag])) ++broken;
    else cross += (x[i + lag] - m) * (x[i] - m);
  }
  // The cross sum is divided by n less the broken pairs, not by the number of products. With 10
  // values, lag 2 and only index 5 missing, two pairs break and 6 products are divided by 8.
  return divide(cross / double(n - broken), (squares - m * sum) / double(c));
}

// Criteria 10 and 11 average absolute differences, 12 and 13 squared ones; 11 and 13 first divide
// by scale. For a = 110, b = 100 and scale 200 they give 10, 0.05, 100 and 0.0025.
double getcrit(const double* a, const double* b, const double* scale, int64_t n, int32_t criterion) {
  if (criterion < 10 || criterion > 13) return miss();
  double total = 0;
  int64_t used = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (missing(a[i]) || missing(b[i])) continue;
    double d = a[i] - b[i];
    if (criterion == 11 || criterion == 13) {
      d = divide(a[i] - b[i], scale[i]);
      if (missing(d)) continue;
    }
    total += criterion <= 11 ? std::fabs(d) : d * d;
    ++used;
    // A sum beyond this limit, infinity included, makes the whole criterion missing, so choose
    // passes the candidate over.
    if (total > 8.988465674311578e307) return miss();
  }
  return used ? total / double(used) : miss();
}

int32_t selectcorr(DecompositionState* s, int32_t* model) {
  if (!s) return -99;
  const double* y = s->series;
  const int64_t n = s->length;
  // Criterion 1 scores the irregular at the seasonal lag, criterion 2 the differenced adjusted
  // series. The differencing overwrites s->sa, which the next candidate refills and ztscdc clears
  // after the choice.
  return select_by(s, model, [&](int32_t m, double* value) {
    const int32_t r = run_candidate(s, m, y, n, s->ic, s->sa);
    if (r < 0) return r;
    *value = s->options.criterion == 1 ? getcorr(s->ic, n, 0, s->season) : getcorr(s->sa, n, 1, s->season);
    return 0;
  });
}

int32_t selectcrit(DecompositionState* s, int32_t* model) {
  if (!s) return -99;
  const double* y = s->series;
  const int64_t n = s->length;
  // Measures how far a second adjustment moves an already adjusted series; the smaller the change,
  // the better the model. The second result goes to tcs because sa is both its input and the first
  // operand of getcrit.
  return select_by(s, model, [&](int32_t m, double* value) {
    int32_t r = run_candidate(s, m, y, n, s->ic, s->sa);  // A into SA
    if (r < 0) return r;
    r = run_candidate(s, m, s->sa, n, s->ic, s->tcs);  // B: A adjusted again, into TCS
    if (r < 0) return r;
    *value = getcrit(s->sa, s->tcs, y, n, s->options.criterion);
    return 0;
  });
}

int32_t selectbest(DecompositionState* s, int32_t* model) {
  if (!s) return -99;
  const uint8_t c = s->options.criterion;
  if (c == 1 || c == 2) return selectcorr(s, model);
  if (c >= 10 && c <= 13) return selectcrit(s, model);
  return -99;
}

int32_t ztscdtc(const double* x, int64_t n, int32_t season, int32_t model_class, uint8_t strict, double* tcc) {
  if (n < 1 || season < 0 || !x || !tcc) return -99;
  if (season >= n || season <= 1) {
    std::copy_n(x, n, tcc);
    return 1;
  }
  // Class 1 needs values above a small positive bound, so a zero is invalid; class 2 accepts zero
  // but not clearly negative values. One invalid value blanks the whole trend. Dividing the large
  // limits by n keeps a sum of n values within them finite.
  const double lower = model_class == 1 ? 1.110223024625157e-16 : model_class == 2 ? -numk::tiny
                                                                                    : -8.988465674311578e307 / double(n);
  const double upper = 8.988465674311578e307 / double(n);
  int64_t absent = 0, out_of_range = 0;
  bool invalid = false;
  for (int64_t i = 0; i < n; ++i) {
    if (missing(x[i])) ++absent;
    else if (x[i] <= lower) invalid = true;
    else if (x[i] >= upper) ++out_of_range;
  }
  if (absent == n || invalid) {
    std::fill_n(tcc, n, miss());
    return absent == n ? -10 : -20;
  }
  const int32_t half = season / 2;
  const bool even = season % 2 == 0;
  // An even season has no middle element, so its window is placed one step short of half and
  // neighbouring results are averaged below.
  ztsmsum(x, n, nullptr, season, half - (even ? 1 : 0), strict, 0, 0, tcc);
  std::fill_n(tcc, std::min<int64_t>(half, n), miss());
  for (int64_t i = std::max<int64_t>(0, n - (even ? half - 1 : half)); i < n; ++i) tcc[i] = miss();
  if (even) {
    // Ascending order lets the average be stored in place, since tcc[i + 1] is still a single
    // window when read. With season 4 and n = 10, indices 2 to 7 remain. If one neighbour is
    // missing, strict gives missing and otherwise the other is used.
    for (int64_t i = half; i < n - half; ++i) {
      const double a = tcc[i], b = tcc[i + 1];
      if (!missing(a) && !missing(b)) tcc[i] = 0.5 * (a + b);
      else tcc[i] = strict ? miss() : missing(a) ? b : a;
    }
    if (n - half >= 0) tcc[n - half] = miss();
  }
  int64_t left = 0;
  // Counts the blanked ends as well as inner gaps. With 13 complete, in-range values and season 12
  // only index 6 has a trend, so 12 are missing, fewer than 13, and the result is 0.
  for (int64_t i = 0; i < n; ++i) left += missing(tcc[i]) ? 1 : 0;
  return absent + out_of_range + left >= n ? -11 : 0;
}

// This and the next two functions run the same step with the class fixed at 0, 1 and 2, and pass
// its result code through.
int32_t ztscdas(const double* x, int64_t n, int32_t season, uint8_t strict, double* tcc, double* sic, double* sc) {
  return seasonal_step(x, n, season, strict, 0, tcc, sic, sc);
}
int32_t ztscdms(const double* x, int64_t n, int32_t season, uint8_t strict, double* tcc, double* sic, double* sc) {
  return seasonal_step(x, n, season, strict, 1, tcc, sic, sc);
}
int32_t ztscdps(const double* x, int64_t n, int32_t season, uint8_t strict, double* tcc, double* sic, double* sc) {
  return seasonal_step(x, n, season, strict, 2, tcc, sic, sc);
}

int32_t ztscdi(Pool* pool, int64_t n, uint8_t strict, int32_t season, const DecompositionOptions* options,
               DecompositionState** out) {
  if (!pool || !out) return -99;
  *out = nullptr;
  if (season < 0) return -2;
  SeriesGroup g(pool);
  auto* s = g.take<DecompositionState>(1);
  if (const int64_t failed = g.close()) {
    (void)failed;
    xmemmsg();
    return -1;
  }
  *s = DecompositionState{};
  s->pool = pool, s->strict = strict, s->season = season;
  if (options && options->present) {
    s->options = *options;
  } else {
    DecompositionOptions& o = s->options;
    o.present = 1, o.model = decomposition_model::by_signs, o.candidate_count = 4, o.variant = 1, o.reserved = 1;
    for (uint8_t i = 0; i < 4; ++i) o.candidates[i] = uint8_t(i + 1);
    o.want_tcc = o.want_sc = o.want_ic = o.want_sa = 1;
    o.lambda = 1600;
  }
  int32_t st = validate(s, season);
  // With n of 0 or less no arrays are taken here; ztscdc allocates them once it knows the length.
  if (st == 0 && n > 0 && allocate(s, n) != 0) {
    xmemmsg();
    st = -1;
  }
  if (st != 0) {
    release(s);
    pool_free(pool, s);
    return st;
  }
  *out = s;
  return 0;
}

// The arrays go first because their pointers are held in the state, which is freed last.
void ztscdt(DecompositionState** state) {
  if (!state || !*state) return;
  release(*state);
  pool_free((*state)->pool, *state);
  *state = nullptr;
}

// Grows the arrays if needed, settles the model, runs the seasonal step, derives the components
// and finally smooths. The series is referenced, not copied, so it must stay valid for the whole
// call.
int32_t ztscdc(DecompositionState* s, const double* series, int64_t caller_1, int64_t caller_2, int64_t n) {
  if (!s || !series || n < 1) return -99;
  if (n > s->capacity)
    if (const int32_t st = allocate(s, n)) {
      if (st == -1) xmemmsg();
      return st;
    }
  s->length = n;
  reset(s);
  s->series = series, s->caller_values[0] = caller_1, s->caller_values[1] = caller_2;
  int32_t model = s->model;
  switch (s->model) {
    case decomposition_model::by_signs: s->model_class = class_by_signs(series, n, &model); break;
    case decomposition_model::additive: case decomposition_model::none: s->model_class = 0; break;
    case decomposition_model::multiplicative: case decomposition_model::log_additive: s->model_class = 1; break;
    case decomposition_model::pseudo_additive: s->model_class = 2; break;
    case decomposition_model::best:
      if (const int32_t st = selectbest(s, &model); st < 0) return st;
      clear_components(s);  // the candidates used the arrays as scratch
      break;
    default: return -99;
  }
  s->effective_model = model;
  const double* x = series;
  if (model == decomposition_model::log_additive) {
    if (ztstfv(series, n, ts_transform::log, 0, s->log_series) > 0) return -20;
    x = s->log_series;
  }
  if (s->stage != 99) {
    // The log-additive model is additive on the logarithms.
    const int32_t c = model == decomposition_model::log_additive ? 0 : s->model_class;
    // derive reads the class from the state, so the working class is put there for the call and
    // the model's own class is restored afterwards.
    const int32_t saved = s->model_class;
    s->model_class = c;
    const int32_t r = seasonal_step(x, n, s->season, s->strict, c, s->tcc, s->sic, s->sc);
    if (r < 0) return r;
    if (r > 0) s->warning = r;
    derive(*s, x, n);
    s->model_class = saved;
    // Runs before the back-transformation, so for the log-additive model the deviations are
    // measured on the logarithms and stay on that scale.
    if (s->deviation) deviations(s, n);
    if (model == decomposition_model::log_additive)
      for (double* a : {s->tcc, s->sic, s->sc, s->tcs, s->ic, s->sa})
        if (ztstiv(a, n, ts_transform::log, 0, a) < 0 && !s->warning) s->warning = 2;
    // The first value has no predecessor. The rest are relative changes of the adjusted series,
    // already back on the original scale: 100 followed by 105 gives 0.05.
    s->pcsa[0] = miss();
    for (int64_t i = 1; i < n; ++i)
      s->pcsa[i] = missing(s->sa[i]) || missing(s->sa[i - 1]) ? miss() : divide(s->sa[i] - s->sa[i - 1], s->sa[i - 1]);
  }
  if (s->smoothing != 99) {
    int64_t failed;
    // Smoothing works on the trend, or on the series itself when there is no model and tcc was
    // never allocated. A failure here returns its code, but the components computed above remain
    // in the state.
    const double* base = model == decomposition_model::none ? series : s->tcc;
    if (const int32_t st = ztshpfm(base, n, s->lambda, s->work, s->tc, s->cc, &failed); st < 0) return st;
  }
  return 0;
}
