// The parametric fits but the beta: each fills the parameters its caller left
// missing, by maximum likelihood with the location (threshold) held as given,
// and spans its curve over the histogram's bounds widened to the fitted
// distribution's bulk (its central 99 percent, or mean +- 3 standard deviations
// for the gamma). Values outside a distribution's support fail the fit.
#include <algorithm>
#include <cmath>

#include "subs/fit_internal.h"
#include "subs/include/zigamma.h"

namespace {

constexpr double kInvSqrt2Pi = 0.3989422804014327;
constexpr double kBulkZ = 2.5758293035489004;  // the normal's 99.5 percent point
// Exponents below minus this are treated as 0; e to that power is about 2.2e-308, the edge of the
// normal doubles.
constexpr double kExpFloor = 708.3964185;
// newton_shape reports failure if it has not settled after this many steps.
constexpr int kNewtonSteps = 100;

double given_or(double field, double fallback) { return fit_missing(field) ? fallback : field; }

// Above a threshold by more than its relative fuzz.
bool above(double x, double theta) { return x > theta + std::fabs(theta) * 1e-7; }
// With top = 1000 a value must be under 999.9999; with top = 0 the fuzz vanishes and the test is a
// plain comparison.
bool below(double x, double top) { return x < top - std::fabs(top) * 1e-7; }

// Writes the result to the work record for the density and to the request for the caller. A
// missing shape leaves the request's field as it was, which the fits with fewer shapes rely on.
void store(FitWork* w, double theta, double sigma, double shape_1, double shape_2) {
  FitRequest* r = w->request;
  w->theta = r->location = theta;
  w->sigma = r->scale = sigma;
  w->shape_1 = shape_1, w->shape_2 = shape_2;
  if (!fit_missing(shape_1)) r->shape_1 = shape_1;
  if (!fit_missing(shape_2)) r->shape_2 = shape_2;
}

// Calls the density through w, so the density pointer, the amplitude and the parameters must be
// set beforehand.
void peak_at(FitWork* w, double x) {
  w->peak_x = x;
  w->peak_y = w->density(x, *w);
}

// Mean and population variance of t(x) over the values.
struct Moments {
  double mean = 0, variance = 0;
};
template <typename T>
int32_t transformed_moments(const FitWork& w, T t, Moments* m) {
  // n is counted here, so the divisor matches the values actually visited.
  double sum = 0, n = 0;
  if (const int32_t st = fit_each_value(w, [&](double x) { sum += t(x), n += 1; })) return st;
  m->mean = sum / n;
  // A second pass measures deviations from the finished mean, which loses less precision than
  // subtracting two large sums. It evaluates t twice per value, so t must give the same answer
  // each time.
  double squares = 0;
  if (const int32_t st = fit_each_value(w, [&](double x) { squares += (t(x) - m->mean) * (t(x) - m->mean); })) return st;
  m->variance = squares / n;
  return 0;
}

// ---- normal and exponential

double normal_density(double x, const FitWork& w) {
  const double z = (x - w.theta) / w.sigma;
  // Drawn as 0 beyond four standard deviations, which is why fitnormal works out an off-centre
  // peak by itself.
  return std::fabs(z) <= 4 ? w.amplitude * std::exp(-0.5 * z * z) : 0;
}

double exponential_density(double x, const FitWork& w) {
  const double z = (x - w.theta) / w.sigma;
  return z > 0 && z <= kExpFloor ? w.amplitude * std::exp(-z) : 0;
}

// ---- lognormal: shape_1 is zeta

double lognormal_density(double x, const FitWork& w) {
  if (!above(x, w.theta)) return 0;
  // v is the standardised log, and dividing by x - theta accounts for the change of variable from
  // log back to x.
  const double v = (std::log(x - w.theta) - w.shape_1) / w.sigma;
  return std::fabs(v) <= 5 ? w.amplitude * std::exp(-0.5 * v * v) / (x - w.theta) : 0;
}

// ---- Weibull: shape_1 is c

double weibull_density(double x, const FitWork& w) {
  if (!above(x, w.theta)) return 0;
  const double z = (x - w.theta) / w.sigma, zc = std::pow(z, w.shape_1);
  // Cut off once z^c passes 10, where the exponential factor has fallen to about 0.000045.
  return zc <= 10 ? w.amplitude * std::exp(-zc) * std::pow(z, w.shape_1 - 1) : 0;
}

// Sums of u^c, u^c ln u and u^c ln^2 u over u = (x - theta) / scale.
struct PowerSums {
  double s0 = 0, s1 = 0, s2 = 0, n = 0;
};
int32_t power_sums(const FitWork& w, double scale, double c, PowerSums* p) {
  *p = PowerSums{};
  return fit_each_value(w, [&](double x) {
    // One logarithm serves both the power and the log factors. It needs x above theta, which
    // fitweibull has checked through the minimum.
    const double l = std::log((x - w.theta) / scale), u = std::exp(c * l);
    p->s0 += u, p->s1 += u * l, p->s2 += u * l * l, p->n += 1;
  });
}

// Newton's method on one shape; `step` gives the function's value and slope at c.
template <typename Step>
int32_t newton_shape(double* c, Step step) {
  for (int i = 0; i < kNewtonSteps; ++i) {
    double value, slope;
    if (const int32_t st = step(*c, &value, &slope)) return st;
    // Returns 1 for a flat slope or a value that is not finite, since neither gives a usable step.
    if (!(slope != 0) || !std::isfinite(value)) return 1;
    double next = *c - value / slope;
    // A step to zero or below is replaced by halving, which keeps the shape positive: from c = 2,
    // a step of 3 would land on -1, so 1 is tried instead.
    if (!(next > 0)) next = *c / 2;
    // The tolerance is relative to the shape before the step, so it must be worked out before *c
    // is overwritten.
    const bool done = std::fabs(next - *c) <= 1e-13 * *c;
    *c = next;
    if (done) return 0;
  }
  return 1;
}

int32_t weibull_mle(FitWork* w, double* sigma, double* c) {
  Moments logs;
  if (const int32_t st = transformed_moments(*w, [&](double x) { return std::log(x - w->theta); }, &logs)) return st;
  // Values that are all equal have no spread in their logs; the starting shape would divide by
  // zero, so the fit fails here.
  if (!(logs.variance > 0)) return 1;
  const double g = std::exp(logs.mean);  // values are scaled by their geometric mean
  // The log of a Weibull variable has standard deviation of about 1.2825 / c, which is inverted
  // for the start: a log variance of 0.25 gives about 2.57.
  if (fit_missing(*c)) {
    *c = 1.2825498301618641 / std::sqrt(logs.variance);
    if (fit_missing(*sigma)) {
      // sum u^c ln u / sum u^c - 1/c = 0 (mean ln u is 0 after scaling).
      const int32_t st = newton_shape(c, [&](double k, double* v, double* s) {
        // The function rises with k, because s2 s0 is at least s1 squared, so there is no more
        // than one root for Newton to find.
        PowerSums p;
        if (const int32_t e = power_sums(*w, g, k, &p)) return e;
        *v = p.s1 / p.s0 - 1 / k;
        *s = (p.s2 * p.s0 - p.s1 * p.s1) / (p.s0 * p.s0) + 1 / (k * k);
        return 0;
      });
      if (st) return st;
    } else {
      // n/c + sum ln z - sum z^c ln z = 0 with z = (x - theta) / sigma.
      const double sum_log = (logs.mean - std::log(*sigma)) * w->n;
      // Here the slope is negative at every k, so again at most one root exists.
      const int32_t st = newton_shape(c, [&](double k, double* v, double* s) {
        PowerSums p;
        if (const int32_t e = power_sums(*w, *sigma, k, &p)) return e;
        *v = p.n / k + sum_log - p.s1;
        *s = -p.n / (k * k) - p.s2;
        return 0;
      });
      if (st) return st;
    }
  }
  // For a known c the best sigma is the c-th root of the mean of (x - theta)^c. Dividing by g
  // first keeps the powers moderate, and multiplying back restores the scale. Values 3 and 4 with
  // theta 0 and c = 2 give the root of 12.5, about 3.54.
  if (fit_missing(*sigma)) {
    PowerSums p;
    if (const int32_t st = power_sums(*w, g, *c, &p)) return st;
    *sigma = g * std::pow(p.s0 / p.n, 1 / *c);
  }
  return 0;
}

// ---- gamma: shape_1 is alpha; amplitude holds ln A

double gamma_density(double x, const FitWork& w) {
  if (!above(x, w.theta)) return 0;
  const double z = (x - w.theta) / w.sigma;
  // The whole density is formed as an exponent, since the amplitude is a log; exponents too small
  // to matter become 0 below.
  const double e = w.amplitude - z + (w.shape_1 - 1) * std::log(z);
  return e > -kExpFloor ? std::exp(e) : 0;
}

double digamma(double x) {
  double psi;
  zdigama(x, &psi);
  return psi;
}
// The pole flag is dropped because the shapes passed here are positive and the poles lie at zero
// and the negative integers.
double trigamma(double x) {
  int32_t pole;
  return ztigama(x, &pole);
}

int32_t gamma_mle(FitWork* w, double* sigma, double* alpha) {
  const double mean = w->request->mean - w->theta;
  // With alpha known, the likelihood gives sigma = mean / alpha directly, measured from theta: a
  // mean of 6 and alpha 3 give 2. If both are known nothing is computed.
  if (!fit_missing(*alpha)) {
    if (fit_missing(*sigma)) *sigma = mean / *alpha;
    return 0;
  }
  double sum_log = 0;
  if (const int32_t st = fit_each_value(*w, [&](double x) { sum_log += std::log(x - w->theta); })) return st;
  const double mean_log = sum_log / w->n;
  if (fit_missing(*sigma)) {
    // ln alpha - psi(alpha) = ln(mean) - mean ln.
    const double s = std::log(mean) - mean_log;
    // The log of the mean exceeds the mean of the logs unless all values are equal, so s must be
    // positive. The closed-form start below is already close: s = 0.5 gives about 1.13, which
    // Newton then refines.
    if (!(s > 0)) return 1;
    *alpha = (3 - s + std::sqrt((s - 3) * (s - 3) + 24 * s)) / (12 * s);
    if (const int32_t st = newton_shape(alpha, [&](double a, double* v, double* d) {
          *v = std::log(a) - digamma(a) - s, *d = 1 / a - trigamma(a);
          return 0;
        }))
      return st;
    *sigma = mean / *alpha;
    return 0;
  }
  // psi(alpha) = mean ln((x - theta) / sigma).
  const double target = mean_log - std::log(*sigma);
  *alpha = target >= -2.22 ? std::exp(target) + 0.5 : -1 / (target + 0.5772156649015329);
  // The digamma function rises throughout for positive a, so the root is unique. The start uses
  // one approximation for large shapes and another near zero: a target of 0 starts at 1.5, one of
  // -5 at about 0.23.
  return newton_shape(alpha, [&](double a, double* v, double* d) {
    *v = digamma(a) - target, *d = trigamma(a);
    return 0;
  });
}

// ---- Johnson SB and SU: shape_1 is delta, shape_2 gamma; amplitude holds ln A

double sb_density(double x, const FitWork& w) {
  // Both ends are excluded, as log(u / (1 - u)) is infinite there.
  if (!above(x, w.theta) || !below(x, w.theta + w.sigma)) return 0;
  const double u = (x - w.theta) / w.sigma;
  const double v = w.shape_2 + w.shape_1 * std::log(u / (1 - u));
  // The terms -log(u) and -log(1 - u) are the derivative of the logit, needed because v, not x, is
  // the normal variable.
  return std::exp(w.amplitude - std::log(u) - std::log(1 - u) - 0.5 * v * v);
}

double su_density(double x, const FitWork& w) {
  const double z = (x - w.theta) / w.sigma;
  // asinh accepts any real z, so this density has no support to test.
  const double v = w.shape_2 + w.shape_1 * std::asinh(z);
  return std::exp(w.amplitude - 0.5 * std::log(z * z + 1) - 0.5 * v * v);
}

// gamma + delta t(x) is standard normal: delta and gamma by maximum likelihood.
template <typename T>
int32_t johnson_mle(FitWork* w, T t, double* delta, double* gamma) {
  Moments m;
  if (const int32_t st = transformed_moments(*w, t, &m)) return st;
  // Without spread in t(x) there is no finite delta, so the fit fails before the division below.
  if (!(m.variance > 0)) return 1;
  // With both free, t is simply standardised: a mean of 2 and variance of 0.25 give delta 2 and
  // gamma -4. If one is given, the other is the best value for it; if both are given they pass
  // through.
  if (fit_missing(*delta) && fit_missing(*gamma)) {
    *delta = 1 / std::sqrt(m.variance), *gamma = -m.mean * *delta;
  } else if (fit_missing(*gamma)) {
    *gamma = -*delta * m.mean;
  } else if (fit_missing(*delta)) {
    // delta^2 mean(t^2) + delta gamma mean(t) - 1 = 0, the positive root.
    const double second = m.variance + m.mean * m.mean;
    *delta = (-*gamma * m.mean + std::sqrt(*gamma * *gamma * m.mean * m.mean + 4 * second)) / (2 * second);
  }
  // Applies to a delta supplied by the caller as well, since the density takes its log and fitsu
  // divides by it.
  return *delta > 0 ? 0 : 1;
}

int32_t finish_johnson(FitWork* w, double theta, double sigma, double delta, double gamma, FitDensity density) {
  store(w, theta, sigma, delta, gamma);
  w->density = density;
  // Kept as a log because both Johnson densities add it inside their exponent.
  w->amplitude = std::log(delta * w->n * w->h * kInvSqrt2Pi / sigma);
  return 0;
}

}  // namespace

int32_t fitnormal(FitWork* w) {
  const FitRequest* r = w->request;
  const double mu = given_or(r->location, r->mean), sigma = given_or(r->scale, r->sd);
  // The negated form also fails a NaN.
  if (!(std::fabs(sigma) >= 1.110223024625157e-16)) return 1;
  store(w, mu, sigma, numeric_missing(), numeric_missing());
  w->density = normal_density;
  fit_span(w, mu - 3 * sigma, mu + 3 * sigma);
  w->amplitude = w->n * w->h * kInvSqrt2Pi / sigma;
  w->peak_x = mu;
  // Reads the span's ends, so fit_span has to run first. A mean outside the span has its peak
  // replaced by the height at the nearer end: two standard deviations away gives e^-2, about 0.135
  // of the amplitude.
  if (w->start < mu && mu < w->end) {
    w->peak_y = w->amplitude;
  } else {
    const double d = std::min(std::fabs(mu - w->start), std::fabs(mu - w->end)) / sigma;
    // The limit on d * d is twice kExpFloor, which holds the halved exponent within that floor.
    w->peak_y = d * d < 1416.792837 ? w->amplitude * std::exp(-0.5 * d * d) : 0;
  }
  return 0;
}

int32_t fitexponential(FitWork* w) {
  const FitRequest* r = w->request;
  // A given threshold above the smallest value is lowered to it rather than failing the fit:
  // location 5 with minimum 3 becomes 3.
  const double theta = fit_missing(r->location) ? r->minimum : std::min(r->location, r->minimum);
  const double sigma = given_or(r->scale, r->mean - theta);
  if (!(sigma > 0)) return 1;
  store(w, theta, sigma, numeric_missing(), numeric_missing());
  w->density = exponential_density;
  w->amplitude = w->n * w->h / sigma;
  // The upper limit is the 99.5 percent point, about 5.3 sigma above the threshold.
  fit_span(w, theta, theta - sigma * std::log(0.005));
  w->peak_x = theta;
  const double lower = fit_missing(r->lower_bound) ? -HUGE_VAL : r->lower_bound;
  const double upper = fit_missing(r->upper_bound) ? HUGE_VAL : r->upper_bound;
  // The density is highest at the threshold. If that lies above the upper bound the height is 0;
  // if it lies below the lower bound, the height at that bound is used.
  if (lower <= theta && theta <= upper) w->peak_y = w->amplitude;
  else if (theta > upper) w->peak_y = 0;
  else w->peak_y = (lower - theta) / sigma < kExpFloor ? w->amplitude * std::exp(-(lower - theta) / sigma) : 0;
  return 0;
}

int32_t fitlognormal(FitWork* w) {
  const FitRequest* r = w->request;
  const double theta = given_or(r->location, 0);
  if (!(r->minimum > theta)) return 1;
  w->theta = theta;
  double zeta = r->shape_1, sigma = r->scale;
  // The data are read again only if something is left to estimate.
  if (fit_missing(zeta) || fit_missing(sigma)) {
    Moments m;
    if (const int32_t st = transformed_moments(*w, [theta](double x) { return std::log(x - theta); }, &m)) return st;
    if (fit_missing(zeta)) zeta = m.mean;
    // The spread must be taken around the zeta in use, not around the mean of the logs. With mean
    // 2, variance 0.25 and zeta given as 1.5, the square of sigma is 0.25 + 0.25 = 0.5. For an
    // estimated zeta the extra term is 0.
    if (fit_missing(sigma)) sigma = std::sqrt(m.variance + (m.mean - zeta) * (m.mean - zeta));
  }
  if (!(sigma > 0)) return 1;
  store(w, theta, sigma, zeta, numeric_missing());
  w->density = lognormal_density;
  w->amplitude = w->n * w->h * kInvSqrt2Pi / sigma;
  fit_span(w, theta + std::exp(zeta - kBulkZ * sigma), theta + std::exp(zeta + kBulkZ * sigma));
  // The mode lies below the median e^zeta: zeta 1 and sigma 0.5 put it at e^0.75, about 2.12 above
  // theta.
  peak_at(w, theta + std::exp(zeta - sigma * sigma));
  return 0;
}

int32_t fitweibull(FitWork* w) {
  const FitRequest* r = w->request;
  const double theta = given_or(r->location, 0);
  if (!(r->minimum > theta)) return 1;
  // weibull_mle and power_sums read the threshold from w, so it is set before store would do it.
  w->theta = theta;
  double sigma = r->scale, c = r->shape_1;
  if (const int32_t st = weibull_mle(w, &sigma, &c)) return st;
  if (!(sigma > 0 && c > 0)) return 1;
  store(w, theta, sigma, c, numeric_missing());
  w->density = weibull_density;
  w->amplitude = w->n * w->h * c / sigma;
  // Inverts the distribution function at 0.5 and 99.5 percent; with c = 1 the limits are about
  // 0.005 and 5.3 sigma above theta.
  fit_span(w, theta + sigma * std::pow(-std::log(0.995), 1 / c), theta + sigma * std::pow(-std::log(0.005), 1 / c));
  // For c up to 1 the density falls from the threshold onwards and has no interior mode to insert.
  // For c = 2 the mode is at about 0.707 sigma.
  if (c > 1) peak_at(w, theta + sigma * std::pow((c - 1) / c, 1 / c));
  return 0;
}

int32_t fitweibull2(FitWork* w) { return fitweibull(w); }

int32_t fitgamma(FitWork* w) {
  const FitRequest* r = w->request;
  const double theta = given_or(r->location, 0);
  if (!(r->minimum > theta)) return 1;
  w->theta = theta;
  double sigma = r->scale, alpha = r->shape_1;
  if (const int32_t st = gamma_mle(w, &sigma, &alpha)) return st;
  if (!(sigma > 0 && alpha > 0)) return 1;
  store(w, theta, sigma, alpha, numeric_missing());
  w->density = gamma_density;
  w->amplitude = std::log(w->n) + std::log(w->h) - std::log(sigma) - zlgamma(alpha);
  const double spread = 3 * std::sqrt(alpha);
  // In units of sigma the mean is alpha and the standard deviation its root. Alpha 4 would start
  // at -2, so the span runs from 0 to 10; the floor at 0 keeps it from going below the threshold.
  fit_span(w, theta + sigma * std::max(0.0, alpha - spread), theta + sigma * (alpha + spread));
  if (alpha > 1) peak_at(w, theta + sigma * (alpha - 1));
  return 0;
}

int32_t fitsb(FitWork* w) {
  const FitRequest* r = w->request;
  const double range = r->maximum - r->minimum;
  // The default ends are margins taken from the range, so a zero range is acceptable only when
  // both location and scale are given.
  if (!(range > 0) && (fit_missing(r->location) || fit_missing(r->scale))) return 1;
  // The margin puts the extremes strictly inside the support, where the logit is finite. Data from
  // 10 to 20 give theta 9.9 and sigma 20.1 - 9.9 = 10.2.
  const double theta = given_or(r->location, r->minimum - 0.01 * range);
  const double sigma = given_or(r->scale, r->maximum + 0.01 * range - theta);
  if (!(sigma > 0 && r->minimum > theta && r->maximum < theta + sigma)) return 1;
  w->theta = theta, w->sigma = sigma;
  double delta = r->shape_1, gamma = r->shape_2;
  if (const int32_t st = johnson_mle(
          w, [theta, sigma](double x) { const double u = (x - theta) / sigma; return std::log(u / (1 - u)); }, &delta,
          &gamma))
    return st;
  // The result can be ignored because finish_johnson returns 0 in every case.
  finish_johnson(w, theta, sigma, delta, gamma, sb_density);
  fit_span(w, theta, theta + sigma);
  return 0;
}

int32_t fitsu(FitWork* w) {
  const FitRequest* r = w->request;
  // Missing location and scale come from the sample mean and standard deviation; only delta and
  // gamma are fitted by likelihood.
  const double theta = given_or(r->location, r->mean), sigma = given_or(r->scale, r->sd);
  if (!(sigma > 0)) return 1;
  w->theta = theta, w->sigma = sigma;
  double delta = r->shape_1, gamma = r->shape_2;
  if (const int32_t st =
          johnson_mle(w, [theta, sigma](double x) { return std::asinh((x - theta) / sigma); }, &delta, &gamma))
    return st;
  finish_johnson(w, theta, sigma, delta, gamma, su_density);
  // Solves gamma + delta asinh(z) = -kBulkZ and +kBulkZ for z. A positive delta, ensured by
  // johnson_mle, keeps the two limits in order; delta 2 and gamma 0 give about 1.67 sigma either
  // side of theta.
  fit_span(w, theta + sigma * std::sinh((-kBulkZ - gamma) / delta), theta + sigma * std::sinh((kBulkZ - gamma) / delta));
  return 0;
}
