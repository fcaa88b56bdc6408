// Classical seasonal decomposition of a regularly spaced series with a known
// season length: the trend-cycle by the centred moving average, the
// seasonal-irregular, the normalised seasonal figures, the irregular, the
// trend-cycle-seasonal, the adjusted series and its change, and the
// Hodrick-Prescott split of the trend-cycle.
#pragma once
#include <cstdint>

struct Pool;

namespace decomposition_model {
constexpr uint8_t fallback = 0, additive = 1, multiplicative = 2, log_additive = 3, pseudo_additive = 4,
                  by_signs = 10, best = 20, none = 99;
}

struct DecompositionOptions {
  uint8_t present;
  uint8_t model;
  uint8_t candidates[4];
  int32_t candidate_count;
  uint8_t variant;
  uint8_t criterion;
  uint8_t reserved;
  uint8_t want_tcc, want_sic, want_sc, want_deviation, want_tcs, want_ic, want_sa, want_pcsa, want_tc, want_cc;
  double lambda;
};

struct DecompositionState {
  Pool* pool;
  int64_t allocation_failures;
  int64_t capacity;
  DecompositionOptions options;
  int32_t season;
  uint8_t strict;
  uint8_t variant;
  uint8_t model;
  int32_t stage;      // 10 everything, 11 .. 16 one path, 99 nothing
  int32_t smoothing;  // 20 TC and CC, 21 TC, 22 CC, 99 neither
  double lambda;
  double *tcc, *sic, *sc, *deviation, *tcs, *ic, *sa, *pcsa, *tc, *cc;
  double* work;        // the Hodrick-Prescott work area
  int64_t length;      // of the last run
  const double* series;
  int64_t caller_values[2];
  int32_t effective_model;
  int32_t model_class;  // 0 additive, 1 multiplicative, 2 pseudo-additive
  double criteria[4];
  int32_t first_failure;
  int32_t warning;      // 1 season not shorter than the series; 2 back-transformation failed; 3 no deviations
  double* log_series;
};

// 0; -99 null pool or out; -1 out of memory; -2 season; -3 variant; -4 model;
// -5 components wanted under model 99; -7 lambda; -8 candidates; -9 criterion.
int32_t ztscdi(Pool* pool, int64_t n, uint8_t strict, int32_t season, const DecompositionOptions* options,
               DecompositionState** out);
// 0; -99; -1; -10 all missing; -11 no trend-cycle value; -12 no season mean;
// -20 values invalid for the model; -30 no candidate (model 20).
int32_t ztscdc(DecompositionState* state, const double* series, int64_t caller_1, int64_t caller_2, int64_t n);
void ztscdt(DecompositionState** state);
// The trend-cycle: 0, 1 (season not shorter than the series: a copy), -10, -11, -20, -99.
int32_t ztscdtc(const double* series, int64_t n, int32_t season, int32_t model_class, uint8_t strict, double* tcc);
// The seasonal step of a model class: trend-cycle, seasonal-irregular and seasonal figures.
int32_t ztscdas(const double* series, int64_t n, int32_t season, uint8_t strict, double* tcc, double* sic, double* sc);
int32_t ztscdms(const double* series, int64_t n, int32_t season, uint8_t strict, double* tcc, double* sic, double* sc);
int32_t ztscdps(const double* series, int64_t n, int32_t season, uint8_t strict, double* tcc, double* sic, double* sc);

// Model 20's choice among the candidates (criteria 1, 2: the lag-season
// autocorrelation of the irregular or of the differenced adjusted series;
// 10 to 13: the adjusted series against its own adjustment): 0 with *model
// and the state's class set; -30 when no candidate has a value; -99.
int32_t selectbest(DecompositionState* state, int32_t* model);
int32_t selectcorr(DecompositionState* state, int32_t* model);
int32_t selectcrit(DecompositionState* state, int32_t* model);
// The lag autocorrelation of a series (differenced in place first when asked); missing when none.
double getcorr(double* series, int64_t n, int32_t difference, int32_t lag);
// The mean absolute (10), absolute relative (11), squared (12) or squared
// relative (13) difference of a and b; missing with no observation.
double getcrit(const double* a, const double* b, const double* scale, int64_t n, int32_t criterion);
